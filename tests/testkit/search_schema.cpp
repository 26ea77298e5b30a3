/*
 * Models the part of index mappings and settings that the simulated search node checks. `Merge`
 * collects settings and field mappings under dotted paths, and dynamic templates in order;
 * `Validate` then checks the merged whole, and `Accept` holds a document's fields against it,
 * adding unknown ones as it goes. A broken rule throws a `Refusal` through `Require`, whereas
 * values that do not fit their type are returned as findings. The strict JSON helpers also serve
 * the cluster's own request checks.
 */
#include "testkit/search_schema.h"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "base/clock.h"
#include "base/find.h"
#include "base/ip_address.h"
#include "base/text.h"

namespace marrowgate::testkit {
namespace {

namespace json = boost::json;

constexpr std::string_view kWholeTypes = "long integer short";
constexpr std::string_view kFloatTypes = "double float";
constexpr std::string_view kOtherTypes = "keyword ip date geo_point boolean object text";

constexpr std::string_view kCommonSettings =
    "index.number_of_shards index.number_of_replicas index.refresh_interval index.codec "
    "index.default_pipeline index.final_pipeline index.sort.field index.sort.missing "
    "index.sort.order index.mapping.ignore_malformed index.mapping.total_fields.limit";
constexpr std::string_view kElasticsearchSettings =
    "index.lifecycle.name index.lifecycle.rollover_alias index.mode index.routing_path "
    "index.mapping.source.mode index.mapping.dimension_fields.limit";
constexpr std::string_view kOpenSearchSettings = "plugins.index_state_management.rollover_alias";

bool Among(std::string_view names, std::string_view name) {
  return std::ranges::count(base::Split(names, ' '), name) > 0;
}

std::string Text(const json::object& object, std::string_view key, std::string_view absent = "") {
  const json::value* member = object.if_contains(key);
  return std::string(member ? std::string_view(member->as_string()) : absent);
}

// Nested and dotted spellings end alike: {"index": {"mode": 1}} and {"index.mode": 1} both give
// "index.mode". Arrays are kept whole as values, and an empty object leaves no trace.
void Flatten(const std::string& prefix, const json::object& object,
             std::map<std::string, json::value>& flat) {
  for (const auto& [key, value] : object) {
    const std::string path = prefix + std::string(key);
    if (value.is_object()) {
      Flatten(path + ".", value.get_object(), flat);
    } else {
      flat[path] = value;
    }
  }
}

size_t CountMembers(const json::value& value) {
  size_t count = 0;
  if (const json::object* object = value.if_object()) {
    for (const auto& member : *object) count += 1 + CountMembers(member.value());
  } else if (const json::array* array = value.if_array()) {
    for (const json::value& item : *array) count += CountMembers(item);
  }
  return count;
}

// Counts the colons outside strings, which in valid JSON equals the members as written, repeated
// keys included. A backslash skips the next character, so an escaped quote does not end a string.
size_t CountKeys(std::string_view text) {
  size_t count = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ':' && !quoted) {
      ++count;
    }
  }
  return count;
}

bool Fits(std::string_view type, const json::value& value) {
  if (const json::array* items = value.if_array()) {
    // An empty array fits every type.
    return std::ranges::all_of(*items, [&](const json::value& item) { return Fits(type, item); });
  }
  const std::string text(value.is_string() ? std::string_view(value.get_string()) : "");
  if (Among(kWholeTypes, type)) {
    // The shift leaves 0 or -1 just when the value is in range: for a short, 32767 >> 15 is 0 and
    // -32768 >> 15 is -1, but 32768 >> 15 is 1, which fails.
    const int bits = type == "long" ? 63 : type == "integer" ? 31 : 15;
    return value.is_int64() && Among("0 -1", std::to_string(value.get_int64() >> bits));
  }
  if (Among(kFloatTypes, type)) return value.is_number();
  if (type == "ip") return base::IPAddress::Parse(text).has_value();
  if (type == "date") return value.is_int64() || Matches("[0-9][0-9][0-9][0-9]-*T*", text);
  if (type == "geo_point") return Matches("*[0-9],*[0-9]", text);
  return type != "boolean" || value.is_bool();
}

// An array counts as its first element; null and an empty array count as "string". `Fits` accepts
// any value for a field of that type.
std::string_view GuessType(const json::value& value) {
  if (value.is_array() && !value.get_array().empty()) return GuessType(value.get_array().front());
  if (value.is_bool()) return "boolean";
  return value.is_double() ? "float" : value.is_number() ? "long" : "string";
}

}  // namespace

// The caller builds the reason even when the condition holds, so it must be valid to compute in
// both cases.
void Require(bool condition, std::string reason, int status) {
  if (!condition) throw Refusal{std::move(reason), status};
}

// Members may be missing, but none may be outside the list. The result refers into `value`: a
// caller that passes a bare object creates a temporary and must not keep the result.
const json::object& RequireOnly(const json::value& value, std::string_view names) {
  Require(value.is_object(), "expected an object");
  for (const auto& member : value.get_object()) {
    Require(Among(names, member.key()), "unknown member " + std::string(member.key()));
  }
  return value.get_object();
}

json::object ParseStrictObject(std::string_view text) {
  json::error_code error;
  const json::value value = json::parse(text, error);
  Require(!error && value.is_object(), "not one JSON object: " + std::string(text));
  // The parsed object keeps one of two equal keys, so {"a":1,"a":2} holds 1 member but has 2
  // colons. The count needs text that has parsed, hence the order of the two checks.
  Require(CountMembers(value) == CountKeys(text), "duplicate key");
  return value.get_object();
}

// With no flags, "*" also spans "/" and ".", and the pattern must match the whole text.
bool Matches(const std::string& pattern, const std::string& text) {
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// Settings are optional but mappings are required. A throw can leave the schema partly merged; the
// cluster merges into a fresh schema, which is then dropped.
void SearchSchema::Merge(const json::value& fragment) {
  const json::object& parts = RequireOnly(fragment, "settings mappings");
  if (const json::value* settings = parts.if_contains("settings"))
    Flatten("", settings->as_object(), settings_);
  const json::object& mappings =
      RequireOnly(parts.at("mappings"),
                  "_meta _source date_detection numeric_detection dynamic_templates properties");
  if (const json::value* properties = mappings.if_contains("properties"))
    AddProperties("", *properties);
  const json::value* dynamic = mappings.if_contains("dynamic_templates");
  if (!dynamic) return;
  Require(dynamic->is_array(), "dynamic_templates is not an array");
  for (const json::value& element : dynamic->get_array()) {
    Require(element.is_object() && element.get_object().size() == 1,
            "a dynamic template has one name");
    dynamic_.push_back(RequireOnly(element.get_object().begin()->value(),
                                   "mapping match path_match match_mapping_type"));
    CheckMapping(dynamic_.back().at("mapping"));
  }
}

// Only leaves are stored: an object "host" with a keyword "name" gives "host.name". An object
// without properties stores nothing.
void SearchSchema::AddProperties(const std::string& prefix, const json::value& properties) {
  for (const auto& [name, mapping] : properties.as_object()) {
    CheckMapping(mapping);
    const std::string path = prefix + std::string(name);
    if (mapping.at("type") != "object") {
      AddField(path, mapping.get_object());
    } else if (const json::value* inner = mapping.get_object().if_contains("properties")) {
      AddProperties(path + ".", *inner);
    }
  }
}

void SearchSchema::AddField(const std::string& path, const json::object& mapping) {
  // Paths are sorted, so if any field lies below "a", the first key not less than "a." starts with
  // it. The loop then looks upwards: for "a.b.c" it tries "a" and "a.b".
  const auto below = fields_.lower_bound(path + ".");
  Require(below == fields_.end() || !below->first.starts_with(path + "."),
          path + " is both a leaf and an object");
  for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
    Require(!fields_.contains(path.substr(0, dot)), path + " lies below a leaf");
  }
  fields_[path] = mapping;
}

void SearchSchema::CheckMapping(const json::value& value) const {
  std::string parameters = "type properties norms store ignore_malformed";
  if (engine_ == SearchEngine::Elasticsearch)
    parameters += " time_series_metric time_series_dimension";
  const json::object& mapping = RequireOnly(value, parameters);
  const std::string type = Text(mapping, "type");
  const bool numeric = Among(kWholeTypes, type) || Among(kFloatTypes, type);
  Require(numeric || Among(kOtherTypes, type), "unknown type " + type);
  if (mapping.contains("time_series_metric")) {
    Require(numeric && Among("gauge counter", Text(mapping, "time_series_metric")),
            "bad time_series_metric on " + type);
  }
  Require(!mapping.contains("time_series_dimension") || !Among("text double float", type),
          "time_series_dimension on " + type);
}

// Runs after the last merge, since sort and routing fields may come from other fragments than the
// settings that name them.
void SearchSchema::Validate() const {
  CheckSettingNames();
  CheckSort();
  if (!IsTimeSeries()) return;
  Require(!settings_.contains("index.sort.field"), "a time series cannot be sorted");
  const json::object* route = base::Find(fields_, RoutingPath());
  Require(route && route->at("type") == "keyword" && route->contains("time_series_dimension"),
          "routing_path is no keyword dimension");
}

void SearchSchema::CheckSettingNames() const {
  const std::string_view own =
      engine_ == SearchEngine::Elasticsearch ? kElasticsearchSettings : kOpenSearchSettings;
  for (const auto& [name, value] : settings_) {
    Require(Among(kCommonSettings, name) || Among(own, name), "unknown setting " + name);
  }
}

// Once a sort field is set, both companion arrays are required, with one entry for each field; a
// missing one makes `at` throw.
void SearchSchema::CheckSort() const {
  const json::value* sorted = base::Find(settings_, "index.sort.field");
  if (!sorted) return;
  for (const json::value& field : sorted->as_array()) {
    Require(fields_.contains(field.as_string().c_str()), "unknown sort field " + serialize(field));
  }
  for (const char* name : {"index.sort.missing", "index.sort.order"}) {
    Require(settings_.at(name).as_array().size() == sorted->as_array().size(),
            "sort arrays of unequal length");
  }
}

std::string SearchSchema::RoutingPath() const {
  return settings_.at("index.routing_path").as_string().c_str();
}

const json::object* SearchSchema::DynamicTemplate(const std::string& path,
                                                  const json::value& value) const {
  const std::string kind(GuessType(value));
  // The first matching rule wins, and a condition that a rule leaves out counts as "*".
  for (const json::object& rule : dynamic_) {
    if (Matches(Text(rule, "path_match", "*"), path) &&
        Matches(Text(rule, "match_mapping_type", "*"), kind)) {
      return &rule;
    }
  }
  return nullptr;
}

// Fields are learned: without a rule, the first value of an unknown path fixes its type, so 1
// makes it a long and a later "x" is malformed. A guess is reported only that first time, as the
// path is known afterwards.
SearchSchema::Findings SearchSchema::Accept(const json::object& document) {
  std::map<std::string, json::value> flat;
  Flatten("", document, flat);
  Findings findings;
  for (const auto& [path, value] : flat) {
    if (!fields_.contains(path)) {
      const json::object* rule = DynamicTemplate(path, value);
      AddField(path,
               rule ? rule->at("mapping").as_object() : json::object{{"type", GuessType(value)}});
      // A rule that matches by kind alone does not name the field, so the field still counts as
      // guessed.
      if (!rule || !rule->contains("path_match")) findings.Guessed.push_back(path);
    }
    const std::string type = Text(fields_.at(path), "type");
    if (!Fits(type, value))
      findings.Malformed.push_back(fmt::format("{} is no {}: {}", path, type, serialize(value)));
  }
  return findings;
}

std::string SearchSchema::SeriesPoint(const json::object& document) const {
  constexpr int64_t kWindowMillis = 2 * 3600 * 1000;
  Require(document.contains(RoutingPath()), "the routing field is missing");
  const json::value* time = document.if_contains("@timestamp");
  // The window is 7,200,000 ms to either side of now, with the limit itself outside.
  Require(time && time->is_int64() &&
              std::abs(time->get_int64() - base::UnixMillis(base::Now())) < kWindowMillis,
          "@timestamp is outside the writable range");
  std::string point = serialize(*time);
  // The fields come in path order, so the order of members in the document does not change the
  // point.
  for (const auto& [path, mapping] : fields_) {
    if (mapping.contains("time_series_dimension") && document.contains(path))
      point += serialize(document.at(path));
  }
  return point;
}

}  // namespace marrowgate::testkit
