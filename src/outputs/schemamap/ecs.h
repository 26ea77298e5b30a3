#pragma once

#include <string_view>
#include <vector>

#include "base/clock.h"
#include "outputs/schemamap/schema_map.h"

namespace marrowgate::schemamap {

/// The renamings to the Elastic Common Schema. `precision` is the unit of "flow.duration".
std::vector<SchemaMap> GetECSMap(base::Duration precision);

/// Adds the constant ECS fields and renames the others, on records of every type.
class EcsMapping {
 public:
  EcsMapping(base::Duration precision, std::string_view collectorVersion)
      : rules_(GetECSMap(precision)), version_(collectorVersion) {}

  void Apply(jzdata::RecordFields& fields) const;

 private:
  std::vector<SchemaMap> rules_;
  jzdata::Value version_;
};

}  // namespace marrowgate::schemamap
