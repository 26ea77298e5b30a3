/*
 * Lists the YAML files below a directory: it resolves the path, walks the tree and drops the other
 * files, keeping their order and naming the root on failure.
 */
#include "snmp/reader/reader.h"

namespace marrowgate::reader {

Result<std::vector<std::string>> ListDirectory(const std::string& directory) {
  ASSIGN_OR_RETURN(const std::string root, base::AbsoluteDirectory(directory));
  auto files = base::WalkFiles(root);
  if (!files) {
    return Fail(Error(fmt::format("error while walking directory '{}' - {}", root, files.error()),
                      files.error().Cause()));
  }
  std::erase_if(*files, [](const std::string& path) { return !base::IsYamlFile(path); });
  return files;
}

}  // namespace marrowgate::reader
