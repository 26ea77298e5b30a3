/*
 * Finds the files that make up a store and takes the stamp by which a changed file is recognised.
 * `FindStoreFiles` sorts out the path with `PathType` and walks it with `FindDirFiles` only if it
 * is a directory.
 */
#include "xstore/recordstore/store_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"

namespace marrowgate::recordstore {

Result<FileVersion> FileVersion::Of(const std::string& path) {
  struct stat status;
  // `stat` follows links, so a link has the version of its target.
  if (stat(path.c_str(), &status) != 0) return Fail(Error::FromErrno("stat", path));
  return FileVersion{status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size, status.st_ino};
}

PathKind PathType(const std::string& path) {
  const Result<bool> exists = base::FileExists(path);
  if (!exists) return PathKind::Unreadable;
  if (!*exists) return PathKind::Absent;
  return base::IsDirectory(path) ? PathKind::Directory : PathKind::File;
}

Result<std::vector<std::string>> FindDirFiles(const std::string& root, StoreFormat format) {
  std::vector paths = {root};
  // A linked root stays the sole candidate and goes through the filter below: `link` is dropped,
  // while `link.yaml` would stay.
  if (std::error_code ignored; !std::filesystem::is_symlink(root, ignored)) {
    ASSIGN_OR_RETURN(paths, base::WalkFiles(root), "error walking the path {}", root);
  }
  std::erase_if(paths, [extension = fmt::format(".{}", String(format))](const std::string& path) {
    return !path.ends_with(extension) && !path.ends_with(".yml");
  });
  return paths;
}

Result<std::vector<std::string>> FindStoreFiles(const Opts& opts) {
  const PathKind kind = PathType(opts.FSPath);
  // A file named directly is taken whatever its extension.
  if (kind == PathKind::File) return std::vector{opts.FSPath};
  if (kind != PathKind::Directory) return Fail("xStore initializeNodes error: invalid file");
  ASSIGN_OR_RETURN(auto paths, FindDirFiles(opts.FSPath, opts.Format),
                   "error in xStore initializeNodes");
  return paths;
}

}  // namespace marrowgate::recordstore
