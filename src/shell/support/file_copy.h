#pragma once

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "base/error.h"
#include "logger/logger.h"

namespace marrowgate::support {

/// Copies files and trees. Within a tree it takes directories, regular files and links to regular
/// files, and passes over the rest: a pipe or a device may never end.
class FileCopyService {
 public:
  FileCopyService(const logger::Logger& log, bool keepModTime);

  /// Leaves this file or directory out of every copy, by whatever name or link it is met.
  void Exclude(const std::string& path);

  /// Puts the source into `directory` under its last path element, with a number if that is taken.
  /// The first failure ends the copy and leaves what is done.
  Result<> Copy(const std::string& source, const std::string& directory) const;

 private:
  bool Excluded(const struct stat& status) const {
    return excluded_.contains({status.st_dev, status.st_ino});
  }
  Result<> CopyFile(const std::string& source, const struct stat& status,
                    const std::string& target) const;
  Result<> CopyTree(const std::string& source, const std::string& target) const;

  logger::Logger log_;
  bool keepModTime_;
  std::set<std::pair<dev_t, ino_t>> excluded_;
};

/// `path` if nothing is there, or else with "-1", "-2" and so on before its extension.
std::string UnusedPath(const std::string& path);

}  // namespace marrowgate::support
