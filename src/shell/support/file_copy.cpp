/*
 * Copies files and directory trees, passing over what has been excluded. Exclusions are kept as
 * pairs of device and inode rather than as paths, and are compared with the status of what a link
 * leads to. Copy picks a free name in the destination and hands over to CopyTree or CopyFile;
 * CopyTree calls itself for subdirectories and CopyFile for the rest. Exclusions must be added
 * before the copy they are meant for.
 */
#include "shell/support/file_copy.h"

#include <fcntl.h>

#include <filesystem>

#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/text.h"

namespace marrowgate::support {

using base::FileDescriptor;
using base::Quote;

FileCopyService::FileCopyService(const logger::Logger& log, bool keepModTime)
    : log_(log.Named("file_copy_service")), keepModTime_(keepModTime) {
  if (keepModTime) log_.Debug("keeping modification time");
}

void FileCopyService::Exclude(const std::string& path) {
  // stat follows links, so excluding a link excludes its target. A path that does not exist is
  // passed over silently, and a file created there later is not excluded.
  if (struct stat status; stat(path.c_str(), &status) == 0) {
    excluded_.emplace(status.st_dev, status.st_ino);
  }
}

Result<> FileCopyService::Copy(const std::string& source, const std::string& directory) const {
  struct stat status;
  if (stat(source.c_str(), &status) != 0) {
    return Wrap(Error::FromErrno("stat", source), "error getting source file info");
  }
  if (Excluded(status)) return {};
  // Made absolute first, because the last element of "." or ".." names no place in `directory`.
  std::error_code ignored;
  const std::string name = base::BaseName(std::filesystem::absolute(source, ignored).native());
  const std::string target = UnusedPath(base::JoinPath(directory, name));
  return S_ISDIR(status.st_mode) ? CopyTree(source, target) : CopyFile(source, status, target);
}

Result<> FileCopyService::CopyFile(const std::string& source, const struct stat& status,
                                   const std::string& target) const {
  if (!S_ISREG(status.st_mode)) return {};
  log_.Debug("copying file", {{"src", source}, {"dst", target}});
  ASSIGN_OR_RETURN(const FileDescriptor from, FileDescriptor::Open(source, O_RDONLY));
  const std::string directory = base::DirName(target);
  RETURN_IF_ERROR(base::MakeDirectories(directory, 0755), "error creating directory {}",
                  Quote(directory));
  ASSIGN_OR_RETURN(const FileDescriptor to,
                   FileDescriptor::Open(target, O_WRONLY | O_CREAT | O_TRUNC, 0666),
                   "error creating file {}", Quote(target));
  RETURN_IF_ERROR(base::ReadChunks(from.Get(), source, [&](std::string_view chunk) {
    return base::WriteAll(to.Get(), chunk, target);
  }));
  // UTIME_OMIT leaves the access time alone. The times are set after the last write, which would
  // otherwise change the modification time again.
  const timespec times[] = {{.tv_nsec = UTIME_OMIT}, status.st_mtim};
  if (keepModTime_ && futimens(to.Get(), times) != 0) {
    return Wrap(Error::FromErrno("chtimes", target),
                "error copying file {}: error setting file mod-time", Quote(source));
  }
  return {};
}

Result<> FileCopyService::CopyTree(const std::string& source, const std::string& target) const {
  log_.Debug("copying directory", {{"src", source}, {"dst", target}});
  ASSIGN_OR_RETURN(const auto names, base::ListDirectory(source), "error reading directory {}",
                   Quote(source));
  RETURN_IF_ERROR(base::MakeDirectories(target, 0755), "error creating directory {} ",
                  Quote(target));
  for (const std::string& name : names) {
    const std::string from = source + "/" + name;
    const std::string to = target + "/" + name;
    struct stat entry;
    struct stat followed;
    // lstat decides whether to descend, so a linked directory is not entered and cannot cause a
    // loop, while stat decides exclusion and what CopyFile sees. A dangling link, or an entry that
    // has vanished since the listing, is passed over.
    if (lstat(from.c_str(), &entry) != 0 || stat(from.c_str(), &followed) != 0 ||
        Excluded(followed))
      continue;
    if (S_ISDIR(entry.st_mode)) {
      RETURN_IF_ERROR(CopyTree(from, to), "error copying directory from {} to {} ", Quote(source),
                      Quote(target));
    } else {
      RETURN_IF_ERROR(CopyFile(from, followed, to), "error copying file");
    }
  }
  return {};
}

std::string UnusedPath(const std::string& path) {
  // Only the last extension counts: a taken "a.tar.gz" gives "a.tar-1.gz", while ".profile" has
  // none and gives ".profile-1". A failed existence check counts as free.
  const std::string extension = std::filesystem::path(path).extension();
  std::string unused = path;
  for (int number = 1; base::FileExists(unused).value_or(false); ++number) {
    unused =
        fmt::format("{}-{}{}", path.substr(0, path.size() - extension.size()), number, extension);
  }
  return unused;
}

}  // namespace marrowgate::support
