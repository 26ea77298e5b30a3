#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/yaml.h"

namespace marrowgate::enrich {

/// In the order of the keys' texts, which settles ties between entries that overlap.
using YamlMapping = std::map<std::string, base::Yaml>;

/// Null is an empty mapping.
inline Result<YamlMapping> ReadMapping(const base::Yaml& node) {
  ASSIGN_OR_RETURN(const auto entries, node.AsMapping());
  YamlMapping mapping;
  for (const auto& [key, value] : entries) mapping.emplace(key.Text(), value);
  return mapping;
}

inline Result<YamlMapping> ParseMapping(std::string_view text) {
  return base::ParseYaml(text).and_then(ReadMapping);
}

}  // namespace marrowgate::enrich
