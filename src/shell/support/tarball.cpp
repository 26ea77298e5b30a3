/*
 * Writes a directory tree into a gzip-compressed tar archive in memory, using libarchive. Build
 * sets up the writer, then AddChildren and Add call each other down the tree, so a directory's
 * entry comes before its contents. Headers and file data go through one writer, whose callback
 * appends the output to a string. The first error ends the walk, and no partial archive is
 * returned. A Tarball serves for one Build, which moves the string out.
 */
#include "shell/support/tarball.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "base/files.h"
#include "base/safepath.h"

namespace marrowgate::support {
namespace {

class Tarball {
 public:
  Tarball(std::string root, logger::Logger log) : root_(std::move(root)), log_(std::move(log)) {}

  Result<std::string> Build() {
    const auto append = [](archive*, void* bytes, const void* data, size_t size) -> la_ssize_t {
      static_cast<std::string*>(bytes)->append(static_cast<const char*>(data), size);
      return static_cast<la_ssize_t>(size);
    };
    // Without this, the lookups of owner and group names in Add would yield no names.
    archive_read_disk_set_standard_lookup(owners_.get());
    archive_write_add_filter_gzip(archive_.get());
    archive_write_set_format_pax_restricted(archive_.get());
    // Keeps the writer from padding the last block of the output.
    archive_write_set_bytes_in_last_block(archive_.get(), 1);
    archive_write_open(archive_.get(), &bytes_, nullptr, append, nullptr);

    const Result<> walked = AddChildren("");
    // The archive is closed before the walk's result is looked at. Closing writes the end of the
    // archive and flushes the filter, so `bytes_` is complete only after it.
    if (archive_write_close(archive_.get()) < ARCHIVE_WARN)
      return Fail("error closing tar writer: {}", Problem());
    RETURN_IF_ERROR(walked, "error walking directory '{}'", root_);
    log_.Debug("final buffer size", {{"bufferSize", bytes_.size()}});
    return std::move(bytes_);
  }

 private:
  std::string_view Problem() const {
    const char* text = archive_error_string(archive_.get());
    return text ? text : "unknown error";
  }

  Result<> AddChildren(const std::string& relative) {
    ASSIGN_OR_RETURN(const auto names, base::ListDirectory(base::JoinPath(root_, relative)));
    for (const std::string& name : names) RETURN_IF_ERROR(Add(base::JoinPath(relative, name)));
    return {};
  }

  Result<> Add(const std::string& relative) {
    const std::string path = base::JoinPath(root_, relative);
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return Fail(Error::FromErrno("lstat", path));
    // The size announced in the header is fixed here, and AddContent checks the content against
    // it.
    const int64_t size = S_ISREG(status.st_mode) ? status.st_size : 0;
    log_.Debug("archiving file with expected size", {{"relPath", relative}, {"headerSize", size}});

    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> header(archive_entry_new(),
                                                                               archive_entry_free);
    archive_entry_copy_stat(header.get(), &status);
    archive_entry_set_pathname(header.get(), relative.c_str());
    archive_entry_set_uname(header.get(), archive_read_disk_uname(owners_.get(), status.st_uid));
    archive_entry_set_gname(header.get(), archive_read_disk_gname(owners_.get(), status.st_gid));
    // Warnings are tolerated: libarchive's codes fall as severity rises, so only worse results lie
    // below ARCHIVE_WARN.
    if (archive_write_header(archive_.get(), header.get()) < ARCHIVE_WARN) {
      return Fail("error writing tar header: {}", Problem());
    }
    if (S_ISDIR(status.st_mode)) return AddChildren(relative);
    return S_ISREG(status.st_mode) ? AddContent(path, relative, size) : Result<>();
  }

  Result<> AddContent(const std::string& path, const std::string& relative, int64_t size) {
    ASSIGN_OR_RETURN(const auto file, base::safepath::Open(path), "error opening file {}", path);
    int64_t written = 0;
    const auto write = [&](std::string_view chunk) -> Result<> {
      // Counts what was read, not what libarchive took, which is at most the size in the header. A
      // file of 100 bytes that grows to 120 before it is read thus gives 120 and fails the check
      // below, as does one that shrinks.
      written += std::ssize(chunk);
      if (archive_write_data(archive_.get(), chunk.data(), chunk.size()) < 0)
        return Fail("{}", Problem());
      return {};
    };
    RETURN_IF_ERROR(base::ReadChunks(file.Get(), path, write), "error copying file {}", path);
    log_.Debug("written bytes for file", {{"bytesWritten", written}, {"relPath", relative}});
    if (written != size) {
      return Fail("mismatched size for file {}: expected {} bytes but wrote {}", path, size,
                  written);
    }
    return {};
  }

  using Archive = std::unique_ptr<archive, decltype(&archive_free)>;

  const std::string root_;
  const logger::Logger log_;
  // Declared before `archive_` and so destroyed after it, because freeing an unclosed archive may
  // still write here through the callback.
  std::string bytes_;
  const Archive archive_{archive_write_new(), archive_free};
  const Archive owners_{archive_read_disk_new(), archive_free};
};

}  // namespace

Result<std::string> Tar(const std::string& directory, const logger::Logger& log) {
  return Tarball(directory, log.Named("tarballer")).Build();
}

}  // namespace marrowgate::support
