/*
 * Shapes what is known of an address into named values: the fields of an autonomous system, and a
 * user's YAML, which is converted recursively and can then be narrowed to one context.
 */
#include "enrich/attributes.h"

namespace marrowgate::enrich {

using jzdata::Value;

Attributes AsAttributes(uint64_t number, std::string_view org) {
  Attributes attributes;
  if (number == 0) return attributes;
  // An empty name still gives a label: number 64500 becomes "unknown (64500)".
  if (org.empty()) org = "unknown";
  attributes.Set("as.asn"_field, number);
  attributes.Set("as.org"_field, org);
  attributes.Set("as.label"_field, fmt::format("{} ({})", org, number));
  return attributes;
}

Value ValueFromYaml(const base::Yaml& node) {
  using enum base::Yaml::Kind;
  switch (node.GetKind()) {
    case Null: break;
    case Bool: return *node.AsBool();
    case Float: return *node.AsFloat();
    case Text: return node.Text();
    case Integer:
      // Numbers from 9223372036854775808 on do not fit the signed type and are read as unsigned.
      if (const auto number = node.AsInteger<int64_t>()) return *number;
      return *node.AsInteger<uint64_t>();
    case Sequence: {
      std::vector<Value> items;
      for (const base::Yaml& item : node.Items()) items.push_back(ValueFromYaml(item));
      return Value::List(std::move(items));
    }
    case Mapping: {
      std::vector<jzdata::Member> members;
      for (const auto& [key, value] : node.Entries()) {
        members.push_back({key.Text(), ValueFromYaml(value)});
      }
      return Value::Map(std::move(members));
    }
  }
  // A null node leaves the switch and becomes a default value.
  return {};
}

const Value* InContext(const Value& value, std::string_view context) {
  if (value.GetKind() != Value::Kind::Map) return &value;
  for (const jzdata::Member& member : value.Members()) {
    // Of two members with the same name the first counts.
    if (member.Name == context) return &member.Value;
  }
  return nullptr;
}

}  // namespace marrowgate::enrich
