/*
 * Handles paths as text and reads, replaces, creates and lists files, reporting failures as
 * `Result` values. `ReplaceFile` resolves links first, then writes a temporary file beside the
 * target and renames it over the target; it falls back to writing in place for special files and
 * where renaming is refused. The walking functions build on `ListDirectory`, whose sorting gives
 * them their order. Most path results pass through `CleanPath`, so that other code can compare
 * them and rely on there being no trailing slash.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/file_descriptor.h"

namespace marrowgate::base {
namespace {

namespace fs = std::filesystem;

// The file that a write to `path` reaches, which need not exist yet.
std::string FollowLinks(fs::path path) {
  std::error_code failed;
  // The limit ends a cycle of links. Normally the loop stops when `read_symlink` fails, because
  // the path is no link or does not exist yet.
  for (int depth = 0; depth < 40; ++depth) {
    const fs::path target = fs::read_symlink(path, failed);
    if (failed) break;
    // A relative target counts from the directory of the link; an absolute one replaces the whole
    // path.
    path = path.parent_path() / target;
  }
  return path;
}

Result<> WriteAndSync(const FileDescriptor& file, std::string_view content,
                      const std::string& path) {
  RETURN_IF_ERROR(WriteAll(file.Get(), content, path));
  // EINVAL comes from files that cannot be synced, such as pipes, and does not mean that data was
  // lost.
  if (fsync(file.Get()) != 0 && errno != EINVAL) return Fail(Error::FromErrno("sync", path));
  return {};
}

Result<> WriteAndRename(const std::string& path, std::string_view content, unsigned mode,
                        const std::optional<struct stat>& old) {
  // The name must not look like that of a definition file: a kill may leave it behind.
  std::string temporary = fs::path(path).replace_filename("." + BaseName(path) + ".XXXXXX");
  // The temporary file lies in the directory of the target, because a rename works only within one
  // file system. `mkostemp` creates it for the owner alone, so the content is not exposed before
  // the final mode is set.
  const FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file) return Fail(Error::FromErrno("open", path));

  // The steps sit in a lambda so that a failure in any of them reaches the one `unlink` below.
  const auto finish = [&]() -> Result<> {
    if (old && fchown(file.Get(), old->st_uid, old->st_gid) != 0) {
      return Fail(Error::FromErrno("chown", path));
    }
    RETURN_IF_ERROR(WriteAndSync(file, content, path));
    // This comes after `fchown`, which may clear the set-user-ID and set-group-ID bits.
    if (fchmod(file.Get(), mode) != 0) return Fail(Error::FromErrno("chmod", path));
    if (rename(temporary.c_str(), path.c_str()) != 0) return Fail(Error::FromErrno("rename", path));
    return {};
  };
  Result<> result = finish();
  if (!result) unlink(temporary.c_str());
  return result;
}

Result<> WriteInPlace(const std::string& path, std::string_view content, unsigned mode) {
  // Truncation happens on opening, so a regular file has lost its old content even if the write
  // then fails.
  ASSIGN_OR_RETURN(const FileDescriptor file, FileDescriptor::Open(path, O_WRONLY | O_TRUNC));
  fchmod(file.Get(), mode);  // only the owner may; for anyone else the mode stays
  return WriteAndSync(file, content, path);
}

Result<> CollectFiles(const std::string& directory, std::vector<std::string>& files) {
  ASSIGN_OR_RETURN(const auto names, ListDirectory(directory));
  for (const std::string& name : names) {
    std::string path = JoinPath(directory, name);
    std::error_code ignored;
    // `symlink_status` does not follow links, so a link to a directory is listed like a file and a
    // cycle of links cannot trap the recursion.
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
      RETURN_IF_ERROR(CollectFiles(path, files));
    } else {
      files.push_back(std::move(path));
    }
  }
  return {};
}

}  // namespace

std::string CleanPath(std::string_view path) {
  // Normalizing "a/../b/" gives "b/", and the loop below drops the slash. The root "/" keeps its
  // only character.
  std::string clean = fs::path(path).lexically_normal();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean.empty() ? "." : clean;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  return CleanPath(directory.empty() ? std::string(name) : fmt::format("{}/{}", directory, name));
}

std::string BaseName(std::string_view path) {
  const std::string clean = CleanPath(path);
  return clean == "/" ? clean : clean.substr(clean.rfind('/') + 1);
}

std::string DirName(std::string_view path) {
  // Without a slash, `rfind` gives `npos`, and adding 1 wraps to 0, so "file" yields ".". "/x"
  // yields "/", and "a/b" yields "a".
  return CleanPath(path.substr(0, path.rfind('/') + 1));
}

Result<std::string> ReadFile(const std::string& path) {
  ASSIGN_OR_RETURN(const FileDescriptor file, FileDescriptor::Open(path, O_RDONLY));
  return ReadAll(file.Get(), path);
}

Result<> ReplaceFile(const std::string& path, std::string_view content, unsigned mode,
                     FileMode existing) {
  const std::string target = FollowLinks(path);
  std::optional<struct stat> old(std::in_place);
  if (stat(target.c_str(), &*old) != 0) old.reset();
  if (old && existing == FileMode::KeepExisting) mode = old->st_mode & 07777;
  // Renaming over a device or a pipe would put a regular file in its place.
  if (old && !S_ISREG(old->st_mode)) return WriteInPlace(target, content, old->st_mode & 07777);

  const Result<> renamed = WriteAndRename(target, content, mode, old);
  if (renamed || !old) return renamed;
  // With an existing file, these errors may concern only the directory, the mount or the change of
  // owner, while the file itself can still be written. The failed attempt has not touched the
  // target, so the write can start afresh.
  for (const std::errc impossible :
       {std::errc::device_or_resource_busy, std::errc::cross_device_link,
        std::errc::permission_denied, std::errc::operation_not_permitted,
        std::errc::read_only_file_system}) {
    if (renamed.error().Is(impossible)) return WriteInPlace(target, content, mode);
  }
  return renamed;
}

Result<> MakeDirectories(const std::string& path, unsigned mode) {
  const std::string clean = CleanPath(path);
  if (IsDirectory(clean)) return {};
  // The recursion ends at "/" or ".", each of which is its own parent.
  if (const std::string parent = DirName(clean); parent != clean) {
    RETURN_IF_ERROR(MakeDirectories(parent, mode));
  }
  if (mkdir(clean.c_str(), mode) == 0) return {};
  // The reason is saved before `IsDirectory` can disturb `errno`. If another process has created
  // the directory meanwhile, that counts as success; if something else has the name, the error
  // says that it is not a directory.
  const int reason = errno == EEXIST ? ENOTDIR : errno;
  return IsDirectory(clean) ? Result<>() : Fail(Error::FromErrno("mkdir", clean, reason));
}

Result<bool> FileExists(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT) return false;
  return Wrap(Error::FromErrno("stat", path), "error checking file");
}

bool IsDirectory(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

Result<bool> EnsureDir(const std::string& path, unsigned mode) {
  const bool namesFile = path.find('.', path.rfind('/') + 1) != path.npos;
  const std::string directory = namesFile ? DirName(path) : path;
  if (FileExists(directory).value_or(true)) return false;
  RETURN_IF_ERROR(MakeDirectories(directory, mode), "could not create directory");
  return true;
}

Result<bool> EnsureFile(const std::string& path, unsigned directoryMode) {
  ASSIGN_OR_RETURN(const bool exists, FileExists(path), "error checking whether file exists");
  if (exists) return false;
  RETURN_IF_ERROR(MakeDirectories(DirName(path), directoryMode), "failed to create file directory");
  // Without O_TRUNC, a file that appears after the check above keeps its content.
  RETURN_IF_ERROR(FileDescriptor::Open(path, O_WRONLY | O_CREAT, 0666), "failed to create file");
  return true;
}

Result<std::vector<std::string>> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code failed;
  for (fs::directory_iterator entry(directory, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    names.push_back(entry->path().filename());
  }
  if (failed) return Fail(Error::FromErrno("open", directory, failed.value()));
  std::ranges::sort(names);
  return names;
}

Result<std::vector<std::string>> WalkFiles(const std::string& root) {
  struct stat status;
  // `stat` follows links, so the root itself may be a link to a directory, unlike the entries
  // below it.
  if (stat(root.c_str(), &status) != 0) return Fail(Error::FromErrno("lstat", root));
  if (!S_ISDIR(status.st_mode)) return std::vector{root};
  std::vector<std::string> files;
  RETURN_IF_ERROR(CollectFiles(root, files));
  return files;
}

Result<std::string> AbsolutePath(const std::string& path) {
  std::error_code failed;
  const fs::path absolute = fs::absolute(CleanPath(path), failed);
  if (failed) return Fail(Error::FromErrno("getwd", "", failed.value()));
  return CleanPath(absolute.native());
}

Result<std::string> AbsoluteDirectory(const std::string& directory) {
  ASSIGN_OR_RETURN(std::string absolute, AbsolutePath(directory),
                   "failed to get absolute path of directory '{}'", directory);
  return absolute;
}

bool IsYamlFile(std::string_view path) { return path.ends_with(".yml") || path.ends_with(".yaml"); }

Result<std::vector<std::string>> WalkYamlDirectory(const std::string& directory) {
  ASSIGN_OR_RETURN(const std::string root, AbsoluteDirectory(directory));
  ASSIGN_OR_RETURN(auto files, WalkFiles(root), "failed to walk directory '{}'", root);
  std::erase_if(files, [](const std::string& path) { return !IsYamlFile(path); });
  return files;
}

}  // namespace marrowgate::base
