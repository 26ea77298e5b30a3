#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "jzdata/record.h"
#include "jzdata/translate_options.h"

namespace marrowgate::translate {

using jzdata::EnumLookup;
using jzdata::FieldName;
using jzdata::KeepLevel;
using jzdata::Value;

/// One raw element on its way into a record. Its operations use the fields of the element's
/// direction; a text names a field below the element's name, a `FieldName` a whole one.
struct Element {
  const Value& Raw() const { return IE.Value; }

  /// The 64 bits of a signed or an unsigned integer.
  std::optional<uint64_t> Bits() const {
    if (const auto number = IE.Value.AsInt()) return static_cast<uint64_t>(*number);
    return IE.Value.AsUint();
  }

  bool Keeps(KeepLevel level) const { return jzdata::Keeps(level, Options.KeepIDs); }
  bool Has(FieldName name) const { return Record.Select(IE.Rev).Contains(name); }

  /// The field of the element's own name, or with a suffix one below it.
  FieldName Field(std::string_view suffix) const {
    return suffix.empty() ? IE.Name : IE.Name.Child(suffix);
  }

  void Set(Value value) { Set(IE.Name, std::move(value)); }
  void Set(std::string_view suffix, Value value) { Set(Field(suffix), std::move(value)); }
  void Set(FieldName name, Value value) { Record.Assign(name, std::move(value), IE.Rev); }

  /// For a computed float. No raw value that a translator sees is NaN or infinite.
  void SetFinite(std::floating_point auto number) {
    if (std::isfinite(number)) Set(number);
  }

  /// An identifier, if the operator keeps those of its level.
  void SetKey(std::string_view suffix, uint64_t code, KeepLevel level = KeepLevel::OnlyAll) {
    Record.AssignEnumKeyFromRaw(suffix, IE.Name, code, IE.Rev, level, Options.KeepIDs);
  }

  /// The name of a code, or "unknown (7)".
  void SetName(EnumLookup lookup, std::string_view suffix, uint64_t code) {
    Record.AssignEnumValueFromRaw(lookup, suffix, IE.Name, code, IE.Rev);
  }

  void SetEnum(EnumLookup lookup, std::string_view keySuffix, std::string_view nameSuffix,
               uint64_t code, KeepLevel level = KeepLevel::OnlyAll) {
    SetKey(keySuffix, code, level);
    SetName(lookup, nameSuffix, code);
  }

  jzdata::RawIE& IE;
  jzdata::Record& Record;
  const jzdata::TranslateOptions& Options;
};

}  // namespace marrowgate::translate
