#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace marrowgate::def {

/// What the "syntax" of an attribute or of an index component may name.
struct Syntax {
  std::string_view Name;
  uint32_t Code;  ///< of the translator that writes the value
};

/// Every syntax, sorted by name.
std::span<const Syntax> TranslateOptions();

/// The translator code of a name. Callers take 0, which writes nothing, for an unknown one.
std::optional<uint32_t> LookupSyntax(std::string_view name);

}  // namespace marrowgate::def
