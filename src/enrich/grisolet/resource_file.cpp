/*
 * Reads, stores and dates the files of downloaded data sets. Writing keeps the bytes as given, and
 * the packaging is undone on reading, Base64 first and then gzip.
 */
#include "enrich/grisolet/resource_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "base/bytes.h"
#include "base/files.h"
#include "base/gzip.h"

namespace marrowgate::grisolet {
namespace {

// Gives nothing if the text is not Base64. The bytes are compared unsigned because a gzip header's
// 0x8b would be negative as a signed char and slip through.
std::optional<base::Bytes> DecodeBase64Lines(std::string_view text) {
  if (std::ranges::any_of(text, [](unsigned char c) { return c > 'z'; }))
    return {};  // spares a copy
  std::string joined(text);
  // Only line breaks are dropped; a space still makes the decoding fail.
  std::erase_if(joined, [](char c) { return c == '\r' || c == '\n'; });
  return base::DecodeBase64(joined);
}

}  // namespace

Result<std::string> Unpack(std::string_view bytes) {
  const std::optional<base::Bytes> decoded = DecodeBase64Lines(bytes);
  // The view now points into `decoded`, which must therefore live until the return.
  if (decoded) bytes = base::AsText(*decoded);
  if (bytes.size() < 3 || !bytes.starts_with("\x1f\x8b")) return std::string(bytes);
  // No protobuf message is larger. Published files may rely on an early end being accepted.
  return base::Gunzip(bytes, INT_MAX, base::EarlyEnd::Accept);
}

Result<std::string> ReadResource(const std::string& path) {
  ASSIGN_OR_RETURN(const std::string bytes, base::ReadFile(path),
                   "Failed to read user-defined values from {}", path);
  return Unpack(bytes);
}

Result<> Persist(const std::string& path, std::string_view bytes) {
  RETURN_IF_ERROR(base::MakeDirectories(base::DirName(path), 0755), "error creating resource path");
  RETURN_IF_ERROR(base::ReplaceFile(path, bytes, 0644), "error writing resource");
  return {};
}

Result<bool> IsFresh(const std::string& path, base::Duration interval) {
  ASSIGN_OR_RETURN(const bool exists, base::FileExists(path),
                   "error checking if persisted file exists");
  if (!exists) return false;
  struct stat status;
  // A file removed since the check above is an error here, not a stale copy.
  if (stat(path.c_str(), &status) != 0) {
    return Wrap(Error::FromErrno("stat", path), "error fetching file info for {}", path);
  }
  const base::Time changed(base::Seconds(status.st_mtim.tv_sec) +
                           base::Duration(status.st_mtim.tv_nsec));
  // A change time in the future gives a negative age, which counts as fresh.
  return base::Now() - changed < interval;
}

}  // namespace marrowgate::grisolet
