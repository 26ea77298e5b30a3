#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace marrowgate::def {

/// One component of an instance index.
struct ObjectIndex {
  bool operator==(const ObjectIndex&) const = default;

  std::string Type;  ///< how the component is cut out of the index, such as "IpAddress"
  std::string Oid;
  std::string Name;
  std::string Syntax;
};

/// The attribute that another one replaces, at every index where that other one answers.
struct ObjectAttributeOverride {
  bool IsSet() const { return !Object.empty() && !Attribute.empty(); }
  bool operator==(const ObjectAttributeOverride&) const = default;

  std::string Object;
  std::string Attribute;
};

/// A column that is polled.
struct ObjectAttribute {
  bool operator==(const ObjectAttribute&) const = default;

  std::string Oid;  ///< with a leading dot, and without an instance index
  bool Tag = false;
  std::string Name;  ///< of the record field
  std::string Syntax;
  std::string Semantic;
  std::string Metric;
  std::string Rediscover;  ///< "OnReset", "OnChange" or empty
  ObjectAttributeOverride Overrides;
};

using ObjectAttributes = std::map<std::string, ObjectAttribute>;

/// A MIB table or a group of scalars.
struct Object {
  static constexpr std::string_view Kind = "object";

  Result<> Validate() const;

  /// The column that is walked to find the instances.
  Result<std::string> GetDiscoveryOid() const;
  std::vector<std::string> GetOverrideOids() const;

  bool operator==(const Object&) const = default;

  std::string Mib;
  std::string ObjectName;  ///< within the MIB; records carry the object's id instead
  std::string Type;
  std::vector<ObjectIndex> Index;
  std::string Augments;
  std::string DiscoveryAttribute;
  ObjectAttributes Attributes;
};

using ObjectPtr = std::shared_ptr<const Object>;

}  // namespace marrowgate::def
