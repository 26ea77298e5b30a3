/*
 * Renders one index kind as the JSON body of an index template. BuildIndexTemplate first settles
 * whether the kind is a time series and whether it has a rollover alias, and those two results
 * steer the name, the pattern, the settings and the mappings. The settings come from TsdsSettings
 * or DefaultSettings, which both extend CommonSettings, while Mappings serves both layouts through
 * a flag.
 */
#include "outputs/search/templates/index_template_body.h"

#include "base/json.h"

namespace marrowgate::templates {
namespace {

using boost::json::array;
using boost::json::object;

constexpr int kTotalFieldsLimit = 16384;

object Typed(std::string_view type) { return {{"type", type}}; }

// The three arrays are parallel: entry i of each describes sort key i, so a row must add to all of
// them. The second row of kTelemetrySort under ECS adds "host.ip", "_last" and "asc".
object SortSettings(std::span<const SortRow> rows, SchemaType schema) {
  array fields, missing, orders;
  for (const SortRow& row : rows) {
    fields.emplace_back(schema == SchemaType::Ecs ? row.EcsField : row.NorixField);
    missing.emplace_back("_last");
    orders.emplace_back(row.Order);
  }
  return {{"field", fields}, {"missing", missing}, {"order", orders}};
}

object CommonSettings(const IndexTemplateParams& params, std::string_view alias) {
  object index;
  // With no policy to name, the whole lifecycle object is skipped, and the alias with it.
  if (params.Lifecycle == Lifecycle::Ilm && !params.PolicyID.empty()) {
    object& lifecycle = index["lifecycle"].emplace_object();
    lifecycle["name"] = params.PolicyID;
    if (!alias.empty()) lifecycle["rollover_alias"] = alias;
  }
  index["number_of_shards"] = params.Shards;
  index["number_of_replicas"] = params.Replicas;
  index["refresh_interval"] = params.RefreshInterval;
  index["codec"] = params.Codec;
  index["default_pipeline"] = params.PipelineDefault;
  index["final_pipeline"] = params.PipelineFinal;
  return index;
}

object DefaultSettings(const IndexKind& kind, const IndexTemplateParams& params,
                       std::string_view alias) {
  object index = CommonSettings(params, alias);
  if (params.StorageOptimizationEnable && !kind.Sort.empty()) {
    index["sort"] = SortSettings(kind.Sort, params.Naming.Schema);
  }
  object& mapping = index["mapping"].emplace_object();
  if (params.SyntheticSourceEnable) mapping["source"] = object{{"mode", "synthetic"}};
  mapping["ignore_malformed"] = true;
  mapping["total_fields"] = object{{"limit", kTotalFieldsLimit}};

  object settings;
  // The plugin's key sits beside "index", not inside it, and is written with its dots as one
  // member name.
  if (params.Lifecycle == Lifecycle::Ism && !alias.empty()) {
    settings["plugins.index_state_management.rollover_alias"] = alias;
  }
  settings["index"] = std::move(index);
  return settings;
}

object TsdsSettings(const IndexKind& kind, const IndexTemplateParams& params) {
  object index = CommonSettings(params, "");
  // kind.Sort is passed over in this layout, as the time_series mode fixes the sort order of the
  // index itself.
  index["mode"] = "time_series";
  index["routing_path"] = kind.RoutingPath;
  index["mapping"] = object{{"dimension_fields", object{{"limit", "64"}}},
                            {"total_fields", object{{"limit", kTotalFieldsLimit}}},
                            {"ignore_malformed", true}};
  return {{"index", index}};
}

object Properties(SchemaType schema, bool tsds) {
  object properties{{"@timestamp", Typed("date")}, {"@version", Typed("keyword")}};
  // The index-wide ignore_malformed would otherwise cover this field too, and a data stream can't
  // do without a valid timestamp.
  if (tsds) properties["@timestamp"].as_object()["ignore_malformed"] = false;
  if (schema == SchemaType::Ecs) {
    object message{{"type", "text"}, {"norms", false}};
    if (tsds) message["store"] = true;
    properties["message"] = std::move(message);
    properties["tags"] = Typed("keyword");
    properties["type"] = Typed("keyword");
  }
  return properties;
}

object Mappings(SchemaType schema, bool tsds) {
  object mappings;
  mappings["_meta"] = object{{"version", IndexTemplateVersion(schema)}};
  if (!tsds) mappings["_source"] = object{{"enabled", true}};
  mappings["date_detection"] = false;
  mappings["numeric_detection"] = false;
  // With date and number detection off, a new string field holding "2024-03-07" falls to this rule
  // and becomes a keyword.
  const object strings{
      {"mapping", Typed("keyword")}, {"match_mapping_type", "string"}, {"match", "*"}};
  mappings["dynamic_templates"].emplace_array().push_back(object{{"string_fields", strings}});
  mappings["properties"] = Properties(schema, tsds);
  return mappings;
}

}  // namespace

IndexTemplate BuildIndexTemplate(const IndexKind& kind, const IndexTemplateParams& params) {
  const Naming& naming = params.Naming;
  // It takes both the switch and a routing path, so flow telemetry and path records keep the
  // default layout under TSDSEnable.
  const bool tsds = params.TSDSEnable && !kind.RoutingPath.empty();
  const std::string name = BuildBaseIndexName(naming, kind.Type, kind.App);
  const std::string alias =
      naming.Period == IndexPeriod::Rollover && !tsds ? RolloverAlias(name) : "";

  object body;
  body["version"] = naming.Schema == SchemaType::Ecs ? 800'000'205 : 205;
  body["_meta"] = object{{"managed", true}, {"managed_by", "Marrowgate Quillspan"}};
  // The base name "marrowgate-metric-ecs-8.0-2.5-lab" is followed by "*-tsds" for a time series
  // and by "-*" otherwise.
  body["index_patterns"].emplace_array().emplace_back(tsds ? TsdsName(name + "*") : name + "-*");
  // The pattern of the template without a suffix covers every suffix too.
  body["priority"] = naming.Suffix.empty() ? 100 : 101;
  if (params.AllowAutoCreate) body["allow_auto_create"] = true;
  array& composedOf = body["composed_of"].emplace_array();
  for (const std::string& row : kind.Components) composedOf.emplace_back(ComponentName(row));
  if (tsds) body["data_stream"].emplace_object();
  body["template"] =
      object{{"settings", tsds ? TsdsSettings(kind, params) : DefaultSettings(kind, params, alias)},
             {"mappings", Mappings(naming.Schema, tsds)}};
  // The body lists component names, but the returned template keeps the raw rows of the kind.
  return {{tsds ? TsdsName(name) : name, base::MarshalJson(body).value()}, kind.Components, alias};
}

}  // namespace marrowgate::templates
