/*
 * Turns SNMP object definitions into a component template that maps their fields. The syntax of an
 * index or attribute is expanded into one or more field paths, which Merge collects in a map keyed
 * by path, and Body writes one dynamic template for each path. The first conflict between types
 * ends the run with an error and no body.
 */
#include "outputs/search/templates/snmp_template.h"

#include <map>

#include "base/json.h"
#include "base/json_text.h"
#include "base/text.h"
#include "outputs/search/templates/syntax_mapping.h"
#include "snmp/reader/reader.h"

namespace marrowgate::templates {
namespace {

using boost::json::object;

// The views own nothing: a metric points into the object definitions, which must therefore outlive
// the map until Body has copied the text into JSON.
struct Mapping {
  std::string_view Type;
  std::string_view TimeSeriesMetric;
  bool Yields;
};

using Mappings = std::map<std::string, Mapping>;  // by path

// A server refuses the marker on any type that is not a number.
std::string_view TimeSeriesMetric(std::string_view metric, std::string_view type) {
  const bool numeric = type == "long" || type == "double" || type == "float";
  return numeric && (metric == "counter" || metric == "gauge") ? metric : "";
}

Result<> Merge(Mappings& mappings, const std::string& path, const Mapping& mapping) {
  // For a new path `kept` is the mapping just inserted, so the checks below pass. If b is first
  // TemperatureK (a yielding double) and then Integer, the long replaces it; in the reverse order
  // the long stays. Between equal types the earlier entry stays, with its metric.
  Mapping& kept = mappings.try_emplace(path, mapping).first->second;
  if (mapping.Yields) return {};
  if (kept.Yields) kept = mapping;
  if (kept.Type == mapping.Type) return {};
  return Fail("field {} has a duplicate with a different type - type A: {}, type B: {}",
              base::Quote(path), base::Quote(kept.Type), base::Quote(mapping.Type));
}

Result<> AddField(Mappings& mappings, const std::string& name, std::string_view syntax,
                  std::string_view metric) {
  const std::optional<MappingType> type = SyntaxToMappingType(syntax);
  // A nameless entry or a syntax without a mapping, such as "skip", adds no field and is no error.
  if (name.empty() || !type) return {};
  const Mapping mapping{type->Type, TimeSeriesMetric(metric, type->Type), type->Yields};
  // EnumInteger on "a" gives "a.id" and "a.name". Empty suffixes must come out of the split as one
  // empty piece, or a bare name such as that of an Integer would go unmapped.
  for (const std::string& suffix : base::SplitCopy(type->Suffixes, ' ')) {
    RETURN_IF_ERROR(Merge(mappings, name + suffix, mapping));
  }
  return {};
}

Result<std::string> Body(const Mappings& mappings) {
  boost::json::array dynamicTemplates;
  for (const auto& [path, field] : mappings) {
    object mapping{{"type", field.Type}};
    if (!field.TimeSeriesMetric.empty()) mapping["time_series_metric"] = field.TimeSeriesMetric;
    dynamicTemplates.push_back(object{{path, object{{"path_match", path}, {"mapping", mapping}}}});
  }
  const object body{
      {"version", 205},
      {"template", object{{"mappings", object{{"dynamic_templates", dynamicTemplates}}}}}};
  ASSIGN_OR_RETURN(const std::string compact, base::MarshalJson(body));
  base::Buffer text;
  base::AppendIndentedJson(text, compact, "  ");
  return std::string(text.View());
}

}  // namespace

// The first metric kind that is met stays, so it matters that the definitions are sorted maps.
Result<std::string> GenerateSnmpInputComponentTemplate(const def::ById<def::Object>& objects,
                                                       bool tsds) {
  Mappings mappings;
  for (const auto& [id, definition] : objects) {
    for (const def::ObjectIndex& index : definition.Index) {
      // Index fields are passed without a metric, so they are not marked as counters or gauges
      // even with `tsds`.
      RETURN_IF_ERROR(AddField(mappings, index.Name, index.Syntax, ""));
    }
    for (const auto& [key, attribute] : definition.Attributes) {
      const std::string_view metric = tsds ? attribute.Metric : std::string_view();
      RETURN_IF_ERROR(AddField(mappings, attribute.Name, attribute.Syntax, metric));
    }
  }
  return Body(mappings);
}

Result<std::string> ReadSnmpInputComponentTemplate(const std::string& directory, bool tsds) {
  ASSIGN_OR_RETURN(const auto objects, reader::ReadDirectory<def::Object>(directory));
  return GenerateSnmpInputComponentTemplate(objects, tsds);
}

}  // namespace marrowgate::templates
