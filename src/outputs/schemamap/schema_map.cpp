/*
 * Applies renaming rules to a record and supplies the lowercasing that some rules use.
 * `ApplySchemaMaps` takes each source that is present, transforms it if asked to, and stores it
 * under its target.
 */
#include "outputs/schemamap/schema_map.h"

#include <algorithm>
#include <clocale>
#include <cwctype>

#include "base/text.h"

namespace marrowgate::schemamap {
namespace {

using jzdata::Value;

// Application names come from operators and devices, in any script.
std::string LowerText(std::string_view text) {
  // Made once, on first use, and independent of the locale the process runs in.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  // Pure ASCII needs no decoding. It is also the fallback if the locale cannot be had.
  if (!unicode || std::ranges::all_of(text, [](unsigned char c) { return c < 0x80; })) {
    return base::ToLower(text);
  }
  std::string lower;
  while (!text.empty()) {
    const base::CodePoint point = base::DecodeUtf8(text);
    base::AppendUtf8(lower, towlower_l(point.Value, unicode));
    text.remove_prefix(point.Size);
  }
  return lower;
}

}  // namespace

void ApplySchemaMaps(std::span<const SchemaMap> rules, jzdata::RecordFields& fields) {
  for (const SchemaMap& rule : rules) {
    if (!fields.Contains(rule.Source)) continue;
    Value value = *fields.Take(rule.Source);
    fields.Set(rule.Target, rule.Transformation ? rule.Transformation(value) : std::move(value));
  }
}

// Calls itself for the items of a list.
Value Lowercase(const Value& value) {
  if (const auto text = value.AsText()) return LowerText(*text);
  if (value.GetKind() != Value::Kind::TextList) return value;
  std::vector<Value> items;
  for (const Value& item : value.Items()) items.push_back(Lowercase(item));
  return Value::TextList(std::move(items));
}

}  // namespace marrowgate::schemamap
