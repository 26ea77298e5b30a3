#include "xstore/recordstore/store_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"

namespace marrowgate::recordstore {

Result<FileVersion> FileVersion::Of(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return Fail(Error::FromErrno("stat", path));
  return FileVersion{status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size, status.st_ino};
}

Result<std::vector<std::string>> FindDirFiles(const std::string& root, StoreFormat format) {
  std::vector paths = {root};
  if (std::error_code ignored; !std::filesystem::is_symlink(root, ignored)) {
    ASSIGN_OR_RETURN(paths, base::WalkFiles(root), "error walking the path {}", root);
  }
  std::erase_if(paths, [extension = fmt::format(".{}", String(format))](const std::string& path) {
    return !path.ends_with(extension) && !path.ends_with(".yml");
  });
  return paths;
}

Result<std::vector<std::string>> FindStoreFiles(const Opts& opts) {
  if (!base::FileExists(opts.FSPath).value_or(false))
    return Fail("xStore initializeNodes error: invalid file");
  if (!base::IsDirectory(opts.FSPath)) return std::vector{opts.FSPath};
  ASSIGN_OR_RETURN(auto paths, FindDirFiles(opts.FSPath, opts.Format),
                   "error in xStore initializeNodes");
  return paths;
}

}  // namespace marrowgate::recordstore
