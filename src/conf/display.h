#pragma once

#include <string>
#include <vector>

#include "conf/setting.h"

namespace marrowgate::conf {

/// A field name is the last element of a key path. Its rule wins over that of a path, redaction
/// wins over exclusion, and letter case does not matter.
struct DisplayOpts {
  std::vector<std::string> ExcludeFieldName;
  std::vector<std::string> RedactFieldName;
  std::vector<std::string> ExcludePaths;
  std::vector<std::string> RedactPaths;
  std::string Prefix;
};

/// One "NAME: value" line for each setting, in the order of the key paths.
std::string ToString(const Sections& sections, const DisplayOpts& opts);

}  // namespace marrowgate::conf
