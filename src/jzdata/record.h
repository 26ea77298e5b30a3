#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "jzdata/record_fields.h"
#include "jzdata/record_type.h"

namespace marrowgate::jzdata {

/// One element as it was decoded, before translation.
struct RawIE {
  FieldName Name;
  jzdata::Value Value;
  bool Rev = false;  ///< its fields go to `RevFields`
  uint32_t Translate = 0;
  uint32_t Enrich = 0;
};

using RawIEs = std::vector<RawIE>;

/// The operator's choice of which numeric identifiers records keep beside their names.
enum class TranslateKeepID : uint8_t { All, Default, None };

/// A translator's word on one identifier: the modes that keep it.
enum class KeepLevel : uint8_t { Always, UnlessNone, OnlyAll };

constexpr bool Keeps(KeepLevel level, TranslateKeepID mode) {
  return static_cast<int>(level) + static_cast<int>(mode) <= 2;
}

/// The name of a code, as a text that lives as long as the process.
using EnumLookup = std::optional<std::string_view> (*)(uint64_t code);

/// What processors make and outputs take. It belongs to one task at a time, and moves through
/// queues.
struct Record {
  Record() = default;
  explicit Record(RecordType type, base::AppType app = base::AppType::None)
      : Type(type), App(app) {}
  Record(Record&&) = default;
  Record& operator=(Record&&) = default;

  RecordFields& Select(bool rev) { return rev ? RevFields : Fields; }

  void Assign(FieldName name, Value value, bool rev) { Select(rev).Set(name, std::move(value)); }

  // These write an identifier (if the keep rule allows), its name, or both, each under the base
  // name, a dot and a suffix. A code without a name is written "unknown (7)". Of an element's
  // values only integers have a name.

  void AssignEnumKeyFromIE(std::string_view suffix, const RawIE& ie, KeepLevel level,
                           TranslateKeepID mode) {
    if (Keeps(level, mode)) Select(ie.Rev).SetCopy(ie.Name.Child(suffix), ie.Value);
  }

  void AssignEnumValueFromIE(EnumLookup lookup, std::string_view suffix, const RawIE& ie) {
    if (const auto code = ie.Value.AsUint()) {
      AssignEnumValueFromRaw(lookup, suffix, ie.Name, *code, ie.Rev);
    } else if (const auto number = ie.Value.AsInt()) {
      AssignEnumValueFromRaw(lookup, suffix, ie.Name, static_cast<uint64_t>(*number), ie.Rev);
    }
  }

  void AssignEnumKeyValueFromIE(EnumLookup lookup, std::string_view keySuffix,
                                std::string_view nameSuffix, const RawIE& ie, KeepLevel level,
                                TranslateKeepID mode) {
    AssignEnumKeyFromIE(keySuffix, ie, level, mode);
    AssignEnumValueFromIE(lookup, nameSuffix, ie);
  }

  void AssignEnumKeyFromRaw(std::string_view suffix, FieldName name, uint64_t code, bool rev,
                            KeepLevel level, TranslateKeepID mode) {
    if (Keeps(level, mode)) Assign(name.Child(suffix), code, rev);
  }

  void AssignEnumValueFromRaw(EnumLookup lookup, std::string_view suffix, FieldName name,
                              uint64_t code, bool rev) {
    const FieldName field = name.Child(suffix);
    if (const auto text = lookup(code)) {
      Select(rev).SetStatic(field, *text);
    } else {
      Assign(field, UnknownName(code), rev);
    }
  }

  void AssignEnumKeyValueFromRaw(EnumLookup lookup, std::string_view keySuffix,
                                 std::string_view nameSuffix, FieldName name, uint64_t code,
                                 bool rev, KeepLevel level, TranslateKeepID mode) {
    AssignEnumKeyFromRaw(keySuffix, name, code, rev, level, mode);
    AssignEnumValueFromRaw(lookup, nameSuffix, name, code, rev);
  }

  /// "unknown (7)"
  static Value UnknownName(uint64_t code);

  /// The only way to copy a record. The copy shares the values.
  Record Clone() const;

  bool IsBiDirectional() const { return !RevFields.Empty(); }

  /// The record of the opposite direction of a bidirectional flow. Both are marked "flow.isBiflow".
  std::optional<Record> GetBiflow();

  /// On a telemetry record `RevFields` holds the tags, which outputs write with the measurements.
  /// This moves them into `Fields`, where they replace equal names. Other records stay as they are.
  void MergeTags() {
    if (Type == RecordType::Telemetry) Fields.Merge(std::move(RevFields));
  }

  /// Empties the record for reuse, but for `Raw`.
  void Reset();

  RecordType Type = RecordType::Unknown;
  base::AppType App = base::AppType::None;
  RecordFields Fields;
  RecordFields RevFields;
  std::shared_ptr<const void> Raw;  ///< the source object, of a type that `App` implies
};

/// A record with the raw elements that are to fill it.
struct DecodedRecord {
  jzdata::Record Record;
  RawIEs IEs;
};

using DecodedRecords = std::vector<DecodedRecord>;

/// A copy without `App` and `Raw`.
DecodedRecord CopyDecodedRecord(const DecodedRecord& decoded);

}  // namespace marrowgate::jzdata
