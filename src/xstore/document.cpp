/*
 * Parses and prints JSON and YAML through one YAML tree, and decrypts SOPS documents in either
 * format. JSON text becomes a tree on the way in, and ToJson turns a tree back into JSON on the
 * way out.
 */
#include "xstore/document.h"

#include "base/document.h"
#include "base/json.h"
#include "xstore/sops/sops.h"

namespace marrowgate::xstore {
namespace {

namespace json = boost::json;
using base::Yaml;

// Recurses through sequences and mappings. A mapping leaves the switch and is built below it; its
// keys become strings, and of equal keys the last value stays.
json::value ToJson(const Yaml& node) {
  switch (node.GetKind()) {
    case Yaml::Kind::Null: return nullptr;
    case Yaml::Kind::Bool: return *node.AsBool();
    case Yaml::Kind::Integer:
      // A number above the signed range, such as 18446744073709551615, falls through to the
      // unsigned type.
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

// Any format but Json, Invalid included, is read as YAML; EmitDocument chooses likewise.
Result<Yaml> ParseDocument(std::string_view text, StoreFormat format) {
  if (format != StoreFormat::Json) return base::ParseYaml(text);
  return base::ParseJson(text).map(base::JsonToYaml);
}

Result<std::string> EmitDocument(const Yaml& document, StoreFormat format) {
  return format == StoreFormat::Json ? base::MarshalJson(ToJson(document))
                                     : base::EmitYaml(document);
}

Result<Yaml> DecryptSopsDocument(std::string_view text, StoreFormat format,
                                 std::string_view identity) {
  // Parsed first, so a bad identity is reported before the document is looked at.
  ASSIGN_OR_RETURN(const auto key, age::Identity::Parse(identity), "sops: parsing age identity");
  ASSIGN_OR_RETURN(const Yaml document, ParseDocument(text, format), "sops");
  return sops::Decrypt(document, key);
}

}  // namespace marrowgate::xstore
