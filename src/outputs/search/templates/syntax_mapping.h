#pragma once

#include <optional>
#include <string_view>

namespace marrowgate::templates {

/// How the fields that an SNMP syntax writes are mapped.
struct MappingType {
  std::string_view Type;

  /// Between blanks, what each field adds to the attribute's name. Empty for the name alone.
  std::string_view Suffixes = "";

  /// It gives way to any other mapping of the same field, instead of conflicting with it.
  bool Yields = false;
};

/// Nothing for a syntax whose fields are left to the index's other mappings.
std::optional<MappingType> SyntaxToMappingType(std::string_view syntax);

}  // namespace marrowgate::templates
