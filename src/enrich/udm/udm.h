#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "enrich/attributes.h"
#include "enrich/yaml_mapping.h"

namespace marrowgate::udm {

/// A user's description of an address, a range or a network.
struct UDM {
  static Result<UDM> FromYaml(const base::Yaml& node);
  base::Yaml ToYaml() const;

  /// The value of "ip.subnet.name", "ip.subnet.tags", "vlan.tag.id" or "isInternal"; null if unset.
  jzdata::Value GetValue(std::string_view field) const;

  /// Those four and the metadata, each as a map from context to value.
  enrich::Attributes ToContextMap() const;

  /// Takes the fields with these keys of the file from `other`. "contexts" are added to.
  void UpdateFields(const UDM& other, std::span<const std::string> fields);

  std::string Name;
  std::vector<std::string> Contexts;  ///< none stands for "other", "endpoint" and "system"
  std::vector<std::string> Tags;
  uint64_t Vlan = 0;
  bool Internal = false;
  enrich::YamlMapping Metadata;
};

/// Fills a context map from that of a broader entry: in each context an empty value yields, and
/// tags are united.
void Merge(enrich::Attributes& specific, const enrich::Attributes& broader);

}  // namespace marrowgate::udm
