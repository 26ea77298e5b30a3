/*
 * Turns the names of record types into types, and lists of them into sets of allowed types.
 */
#include "jzdata/record_type.h"

#include "base/text.h"

namespace marrowgate::jzdata {

std::optional<RecordType> ParseRecordType(std::string_view name) {
  // Starts at 1, so "unknown" is not accepted.
  for (size_t i = 1; i < kRecordTypeCount; ++i) {
    if (const auto type = static_cast<RecordType>(i); String(type) == name) return type;
  }
  return {};
}

AllowedRecordTypes::AllowedRecordTypes(std::string_view list) {
  allowed_.fill(list.empty());
  for (const std::string_view name : base::Split(list, ',')) {
    // Names that do not parse are skipped, so a list of nothing else allows no type.
    if (const auto type = ParseRecordType(base::Trim(name))) {
      allowed_[static_cast<size_t>(*type)] = true;
    }
  }
}

}  // namespace marrowgate::jzdata
