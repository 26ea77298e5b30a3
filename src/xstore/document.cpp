#include "xstore/document.h"

#include "base/json.h"
#include "xstore/sops/sops.h"

namespace marrowgate::xstore {
namespace {

namespace json = boost::json;
using base::Yaml;

Yaml FromJson(const json::value& value) {
  if (const json::string* text = value.if_string()) return Yaml::FromText(std::string(*text));
  if (const json::array* array = value.if_array()) {
    std::vector<Yaml> items;
    for (const json::value& item : *array) items.push_back(FromJson(item));
    return Yaml::FromItems(std::move(items));
  }
  if (const json::object* object = value.if_object()) {
    std::vector<base::YamlEntry> entries;
    for (const auto& [key, member] : *object)
      entries.push_back({Yaml::FromText(std::string(key)), FromJson(member)});
    return Yaml::FromEntries(std::move(entries));
  }
  // Only an overflow to infinity has no JSON text.
  return Yaml::FromPlain(base::MarshalJson(value).value_or(".inf"));
}

json::value ToJson(const Yaml& node) {
  switch (node.GetKind()) {
    case Yaml::Kind::Null: return nullptr;
    case Yaml::Kind::Bool: return *node.AsBool();
    case Yaml::Kind::Integer:
      if (const auto number = node.AsInteger<int64_t>()) return *number;
      return *node.AsInteger<uint64_t>();
    case Yaml::Kind::Float: return *node.AsFloat();
    case Yaml::Kind::Text: return json::string(node.Text());
    case Yaml::Kind::Sequence: {
      json::array array;
      for (const Yaml& item : node.Items()) array.push_back(ToJson(item));
      return array;
    }
    case Yaml::Kind::Mapping: break;
  }
  json::object object;
  for (const auto& [key, value] : node.Entries()) object[key.Text()] = ToJson(value);
  return object;
}

}  // namespace

Result<Yaml> ParseDocument(std::string_view text, StoreFormat format) {
  if (format != StoreFormat::Json) return base::ParseYaml(text);
  return base::ParseJson(text).map(FromJson);
}

Result<std::string> EmitDocument(const Yaml& document, StoreFormat format) {
  return format == StoreFormat::Json ? base::MarshalJson(ToJson(document))
                                     : base::EmitYaml(document);
}

Result<Yaml> DecryptSopsDocument(std::string_view text, StoreFormat format,
                                 std::string_view identity) {
  ASSIGN_OR_RETURN(const auto key, age::Identity::Parse(identity), "sops: parsing age identity");
  ASSIGN_OR_RETURN(const Yaml document, ParseDocument(text, format), "sops");
  return sops::Decrypt(document, key);
}

}  // namespace marrowgate::xstore
