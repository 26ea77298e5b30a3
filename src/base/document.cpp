/*
 * Converts between text and document values, with `Yaml` as the common form for reading. JSON
 * input is parsed and then rebuilt node by node, and YAML output goes through the same
 * `JsonToYaml` before it is emitted, so both directions agree on how JSON maps to YAML.
 */
#include "base/document.h"

#include <cmath>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace marrowgate::base {
namespace {

bool IsYaml(std::string_view format) {
  return EqualFold(format, "yml") || EqualFold(format, "yaml");
}

}  // namespace

Yaml JsonToYaml(const boost::json::value& document) {
  if (const auto* object = document.if_object()) {
    std::vector<YamlEntry> entries;
    for (const auto& [key, value] : *object) {
      // The key goes in as text, so that a key such as `1` or `true` stays a string.
      entries.push_back({Yaml::FromText(key), JsonToYaml(value)});
    }
    return Yaml::FromEntries(std::move(entries));
  }
  if (const auto* array = document.if_array()) {
    std::vector<Yaml> items;
    for (const auto& item : *array) items.push_back(JsonToYaml(item));
    return Yaml::FromItems(std::move(items));
  }
  if (const auto* text = document.if_string()) return Yaml::FromText(std::string(*text));
  // JSON text that overflows a double reads as an infinity, which JSON cannot write but YAML can.
  if (const double* number = document.if_double(); number && std::isinf(*number)) {
    return Yaml::FromPlain(*number > 0 ? ".inf" : "-.inf");
  }
  // Null, booleans and the remaining numbers end up here, since their JSON spelling also serves as
  // a plain YAML scalar.
  return Yaml::FromPlain(MarshalJson(document).value_or("null"));
}

Result<Yaml> ParseDocument(std::string_view text, std::string_view format) {
  return IsYaml(format) ? ParseYaml(text) : ParseJson(text).map(JsonToYaml);
}

Result<std::string> MarshalDocument(const boost::json::value& document, std::string_view format) {
  return IsYaml(format) ? EmitYaml(JsonToYaml(document)) : MarshalJson(document);
}

}  // namespace marrowgate::base
