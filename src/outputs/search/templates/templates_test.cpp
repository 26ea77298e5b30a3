/*
 * Checks index names, the choice of index templates, their exact JSON and the SNMP component
 * template. Params and Select build the input for the index template tests, and Generate does so
 * for most of the SNMP ones, reducing the body to short strings of path, type and metric. Whole
 * bodies are compared as compact text, so a change to the order in which the builders add members
 * shows up as a failure here. Several expectations are totals over embedded files or known
 * syntaxes and have to be updated along with those.
 */
#include <map>
#include <set>

#include <gmock/gmock.h>

#include "base/json.h"
#include "outputs/search/templates/component_template.h"
#include "outputs/search/templates/snmp_template.h"
#include "outputs/search/templates/syntax_mapping.h"
#include "snmp/def/syntax.h"
#include "testkit/results.h"

namespace marrowgate::templates {
namespace {

using base::AppType;
using jzdata::RecordType;
using testing::ElementsAre;
using testing::HasSubstr;
using testkit::ErrorOf;
using testkit::Must;

// Parsing and writing the text again drops its layout but keeps the order of members, so an
// expected body must list them in the order in which the code adds them.
std::string Compact(std::string_view text) {
  return Must(base::MarshalJson(Must(base::ParseJson(text))));
}

// The values are positional and must follow the field order of IndexTemplateParams. The last
// `true` is StorageOptimizationEnable; SyntheticSourceEnable is left at false, and of Naming just
// the schema is set.
IndexTemplateParams Params(SchemaType schema = SchemaType::Norix, bool tsds = false) {
  return {{schema}, 3,    1,    "20s", "best_compression", "_none", "final", Lifecycle::Ilm,
          "keep",   true, tsds, true};
}

// An empty `allowed` lets through all the record types that the cases below depend on.
std::vector<IndexTemplate> Select(std::vector<AppType> inputs, const IndexTemplateParams& params,
                                  std::string_view allowed = "") {
  return MakeIndexTemplates(jzdata::AllowedRecordTypes(allowed), inputs, params);
}

TEST(IndexName, FollowsTheGrammar) {
  const Naming ecs{SchemaType::Ecs, IndexPeriod::Daily, "lab"};
  EXPECT_EQ(BuildBaseIndexName(ecs, RecordType::Telemetry, AppType::Flow),
            "marrowgate-telemetry_flow-ecs-8.0-2.5-lab");
  // Without an app the underscore after "telemetry" remains.
  EXPECT_EQ(BuildBaseIndexName({}, RecordType::Telemetry, AppType::None),
            "marrowgate-telemetry_-norix-2.5");
  // The app counts for telemetry but not here: Flow leaves no trace in the name of a path index.
  EXPECT_EQ(BuildBaseIndexName({}, RecordType::IfaHop, AppType::Flow), "marrowgate-path-norix-2.5");

  // 1709812800 is noon UTC on 7 March 2024. The weekly cases follow ISO weeks across a year's end:
  // 3 January 2021 is a Sunday and still in week 53 of 2020, while 30 December 2024 is a Monday
  // and opens week 1 of 2025. An unknown period such as "hourly" adds nothing, and a time beyond
  // the calendar's range ends at the last day of 9999.
  const std::tuple<std::string_view, uint64_t, std::string_view> cases[] = {
      {"daily", 1709812800, "n-2024.03.07"}, {"monthly", 1709812800, "n-2024.03"},
      {"weekly", 1709812800, "n-2024.w10"},  {"weekly", 1609675200, "n-2020.w53"},
      {"weekly", 1735552800, "n-2025.w01"},  {"ilm", 1709812800, "n-rollover"},
      {"hourly", 1709812800, "n"},           {"daily", UINT64_MAX, "n-9999.12.31"},
  };
  for (const auto& [period, seconds, name] : cases) {
    EXPECT_EQ(AppendIndexPeriod("n", ParseIndexPeriod(period), seconds), name);
  }
}

TEST(IndexTemplates, AreSelectedByInputAndRecordType) {
  // Flow input under Norix with no filter gives flow, telemetry, path, log and metric, hence 5;
  // ECS drops the log template, hence 4. A filter of "flow_option" gives the flow template alone,
  // and nothing at all with TSDS. A trap input gets log and metric although the filter names just
  // "flow".
  const struct {
    std::vector<AppType> Inputs;
    SchemaType Schema;
    bool Tsds;
    std::string_view Allowed;
    size_t Templates;
    size_t Components;
  } cases[] = {
      {{AppType::Snmp}, SchemaType::Norix, false, "flow", 2, 6},
      {{AppType::Snmp}, SchemaType::Ecs, true, "", 2, 11},
      {{AppType::Flow}, SchemaType::Norix, false, "", 5, 206},
      {{AppType::Flow}, SchemaType::Norix, true, "", 5, 207},
      {{AppType::Flow}, SchemaType::Ecs, false, "", 4, 218},
      {{AppType::Flow}, SchemaType::Ecs, true, "", 4, 219},
      {{AppType::Flow, AppType::Snmp}, SchemaType::Norix, false, "", 6, 208},
      {{AppType::Flow}, SchemaType::Norix, false, "ifa_hop", 1, 9},
      {{AppType::Flow}, SchemaType::Norix, false, "as_path_hop, ifa_hop, telemetry", 2, 52},
      {{AppType::Flow}, SchemaType::Norix, false, "flow_option", 1, 147},
      {{AppType::Flow}, SchemaType::Norix, true, "flow_option", 0, 0},
      {{AppType::Trap}, SchemaType::Norix, false, "flow", 2, 7},
      {{AppType::Trap}, SchemaType::Ecs, false, "", 1, 1},
  };
  std::set<std::string> files;
  for (const auto& c : cases) {
    // The pointer difference is the position of the case in the table, which a failure message
    // then shows.
    SCOPED_TRACE(&c - cases);
    const auto selected = Select(c.Inputs, Params(c.Schema, c.Tsds), c.Allowed);
    // A set, because templates share components: flow has 206 rows and SNMP 6, but the two inputs
    // together have 208.
    std::set<std::string> rows;
    for (const IndexTemplate& index : selected)
      rows.insert(index.ComposedOf.begin(), index.ComposedOf.end());
    EXPECT_EQ(selected.size(), c.Templates);
    EXPECT_EQ(rows.size(), c.Components);
    // The generated row counts as a component above, but it is left out of the body files gathered
    // here.
    rows.erase(std::string(kGeneratedRow));
    for (const std::string& row : rows) files.insert(BodyPath(row));
  }
  // `files` has grown over all the cases. The loop after it checks the other direction: an
  // embedded body that none of the cases uses is a failure, so a new body needs a case that
  // selects it.
  EXPECT_EQ(files.size(), 250U);
  for (const base::EmbeddedFile& file : TemplateFiles())
    EXPECT_TRUE(files.contains(std::string(file.Name))) << file.Name;
}

TEST(IndexTemplates, AMissingBodyIsAnError) {
  // The first part of the row becomes the directory, the version is dropped and the rest is joined
  // by underscores, which leads to the path in the message.
  const IndexTemplate index{.ComposedOf = {"flow-ecs-norix-none-2.5-tsds"}};
  EXPECT_THAT(ErrorOf(GenerateComponentTemplates({&index, 1}, "")),
              HasSubstr("has no body json/flow/ecs_norix_none_tsds.json"));
}

TEST(IndexTemplates, TheDefaultLayout) {
  IndexTemplateParams params = Params();
  params.SyntheticSourceEnable = true;
  // The SNMP telemetry template is added before the metric one, so it comes first.
  const IndexTemplate index = Select({AppType::Snmp}, params).front();
  EXPECT_EQ(index.WriteAlias, "marrowgate-telemetry_snmp-norix-2.5-rollover");
  // The sort is there because Params turns storage optimisation on. The rollover alias shows that
  // a default Naming uses the rollover period; it must equal the WriteAlias checked above.
  EXPECT_EQ(index.Body, Compact(R"({
    "version": 205, "_meta": {"managed": true, "managed_by": "Marrowgate Quillspan"},
    "index_patterns": ["marrowgate-telemetry_snmp-norix-2.5-*"], "priority": 100,
    "allow_auto_create": true,
    "composed_of": ["marrowgate-telemetry-norix-record-2.5", "marrowgate-telemetry-norix-snmp-2.5",
      "marrowgate-telemetry-norix-system-2.5", "marrowgate-telemetry-norix-rndtrip-2.5",
      "marrowgate-telemetry-norix-snmp_autogen-2.5"],
    "template": {
      "settings": {"index": {
        "lifecycle": {"name": "keep",
                      "rollover_alias": "marrowgate-telemetry_snmp-norix-2.5-rollover"},
        "number_of_shards": 3, "number_of_replicas": 1, "refresh_interval": "20s",
        "codec": "best_compression", "default_pipeline": "_none", "final_pipeline": "final",
        "sort": {"field": ["snmp.object.name", "system.ip.addr", "snmp.object.index", "@timestamp"],
                 "missing": ["_last", "_last", "_last", "_last"],
                 "order": ["asc", "asc", "asc", "desc"]},
        "mapping": {"source": {"mode": "synthetic"}, "ignore_malformed": true,
                    "total_fields": {"limit": 16384}}}},
      "mappings": {
        "_meta": {"version": "2.5"}, "_source": {"enabled": true},
        "date_detection": false, "numeric_detection": false,
        "dynamic_templates": [{"string_fields":
          {"mapping": {"type": "keyword"}, "match_mapping_type": "string", "match": "*"}}],
        "properties": {"@timestamp": {"type": "date"}, "@version": {"type": "keyword"}}}}})"));
}

TEST(IndexTemplates, TheTimeSeriesLayout) {
  IndexTemplateParams params = Params(SchemaType::Ecs, true);
  params.SyntheticSourceEnable = true;
  params.Naming.Suffix = "lab";
  // The metric template is added last, whatever the inputs.
  const IndexTemplate index = Select({AppType::Snmp}, params).back();
  EXPECT_EQ(index.Name, "marrowgate-metric-ecs-8.0-2.5-lab-tsds");
  EXPECT_EQ(index.WriteAlias, "");
  // Synthetic source and storage optimisation are both on, yet neither a source mode nor a sort
  // appears, since the time series layout ignores them. The alias is absent as well, although the
  // period is still rollover. The suffix "lab" raises the priority from 100 to 101.
  EXPECT_EQ(index.Body, Compact(R"({
    "version": 800000205, "_meta": {"managed": true, "managed_by": "Marrowgate Quillspan"},
    "index_patterns": ["marrowgate-metric-ecs-8.0-2.5-lab*-tsds"], "priority": 101,
    "allow_auto_create": true,
    "composed_of": ["marrowgate-metric-prometheus-2.5-tsds", "marrowgate-tsds-2.5"],
    "data_stream": {},
    "template": {
      "settings": {"index": {
        "lifecycle": {"name": "keep"},
        "number_of_shards": 3, "number_of_replicas": 1, "refresh_interval": "20s",
        "codec": "best_compression", "default_pipeline": "_none", "final_pipeline": "final",
        "mode": "time_series", "routing_path": "tsds.routing_path.key",
        "mapping": {"dimension_fields": {"limit": "64"}, "total_fields": {"limit": 16384},
                    "ignore_malformed": true}}},
      "mappings": {
        "_meta": {"version": "8.0-2.5"}, "date_detection": false, "numeric_detection": false,
        "dynamic_templates": [{"string_fields":
          {"mapping": {"type": "keyword"}, "match_mapping_type": "string", "match": "*"}}],
        "properties": {
          "@timestamp": {"type": "date", "ignore_malformed": false}, "@version": {"type": "keyword"},
          "message": {"type": "text", "norms": false, "store": true},
          "tags": {"type": "keyword"}, "type": {"type": "keyword"}}}}})"));
}

TEST(IndexTemplates, TheLifecycleDependsOnEngineAndPeriod) {
  // In turn: ILM with a daily period names the policy, with its quote escaped, but no alias; ILM
  // without a policy writes no lifecycle even though the period is rollover; ISM with a weekly
  // period writes nothing; ISM with rollover puts the alias ahead of "index".
  const std::tuple<Lifecycle, IndexPeriod, std::string, std::string> cases[] = {
      {Lifecycle::Ilm, IndexPeriod::Daily, "a\"b",
       R"("index":{"lifecycle":{"name":"a\"b"},"number)"},
      {Lifecycle::Ilm, IndexPeriod::Rollover, "", R"("index":{"number)"},
      {Lifecycle::Ism, IndexPeriod::Weekly, "p", R"("index":{"number)"},
      {Lifecycle::Ism, IndexPeriod::Rollover, "p",
       R"("plugins.index_state_management.rollover_alias":"marrowgate-metric-norix-2.5-rollover",)"
       R"("index":{"number)"},
  };
  for (const auto& [lifecycle, period, policy, settings] : cases) {
    IndexTemplateParams params = Params();
    // The tuples of references assign the three fields in one step, so both lists must keep the
    // same order.
    std::tie(params.Lifecycle, params.Naming.Period, params.PolicyID) =
        std::tie(lifecycle, period, policy);
    // The prefix ties the expected text to the very start of the settings, so an unexpected member
    // in front of it fails too.
    EXPECT_THAT(Select({AppType::Snmp}, params).back().Body,
                HasSubstr(R"("settings":{)" + settings));
  }
}

// A syntax that is added without a mapping would have its type guessed from its first value.
TEST(SnmpTemplate, EverySyntaxIsMapped) {
  std::map<std::string_view, int> counts;
  std::vector<std::string_view> unmapped;
  for (const def::Syntax& syntax : def::TranslateOptions()) {
    const auto mapping = SyntaxToMappingType(syntax.Name);
    // Both branches have to be void for the conditional to stand as a statement, hence the cast of
    // the count.
    mapping ? void(++counts[mapping->Type]) : unmapped.push_back(syntax.Name);
  }
  // These three are left unmapped on purpose; the order is that of TranslateOptions.
  EXPECT_THAT(unmapped, ElementsAre("ip_address", "none", "skip"));
  // Exact totals, so a syntax that is added, or that moves to a row with another type, must be
  // counted here as well.
  EXPECT_EQ(counts, (decltype(counts){{"long", 106},
                                      {"double", 310},
                                      {"keyword", 61},
                                      {"float", 20},
                                      {"date", 19},
                                      {"ip", 6}}));
}

// "path type [metric]" for each field of attributes that are met in the order given.
std::vector<std::string> Generate(std::vector<std::array<std::string, 3>> attributes,
                                  bool tsds = true) {
  // Index "B" puts "B.index keyword" into each successful result. The second index has no name and
  // must leave no field behind.
  def::Object object{.Index = {{.Name = "B", .Syntax = "InterfaceIndex"}, {.Syntax = "Integer"}}};
  // The keys a, b, c and so on make the sorted map visit the attributes in the order of the
  // argument, which decides the metric that stays and the type named first in a conflict.
  for (char key = 'a'; const auto& [name, syntax, metric] : attributes) {
    object.Attributes[std::string(1, key++)] = {.Name = name, .Syntax = syntax, .Metric = metric};
  }
  const auto body = GenerateSnmpInputComponentTemplate({{"o", object}}, tsds);
  // An error comes back as the sole element, so callers can match its message like a field.
  if (!body) return {body.error().Message()};
  const boost::json::value parsed = Must(base::ParseJson(*body));
  std::vector<std::string> fields;
  for (const auto& element : parsed.at_pointer("/template/mappings/dynamic_templates").as_array()) {
    const auto& [path, rule] = *element.as_object().begin();
    EXPECT_EQ(rule.at("path_match").as_string(), path);
    std::string& field = fields.emplace_back(path);
    // The type was inserted before the metric, so the values follow in that order; a mapping
    // without a metric ends after the type.
    for (const auto& member : rule.at("mapping").as_object())
      field.append(" ").append(member.value().as_string());
  }
  return fields;
}

TEST(SnmpTemplate, MapsEachPathOnceInByteOrder) {
  // The counter of a_b is met before the gauge and stays. "a" loses NotZero and expands to two
  // keywords, which can't carry a metric; "other" is no metric, and "skip" gives no field. In byte
  // order "B" precedes "a", and "a.id" precedes "a_b" because a dot sorts before an underscore.
  EXPECT_THAT(Generate({{"a_b", "Counter64", "counter"},
                        {"a_b", "Gauge32", "gauge"},
                        {"a", "EnumIntegerNotZero", "gauge"},
                        {"peer", "IpAddress", "gauge"},
                        {"share", "Percent100Not255", "gauge"},
                        {"n", "Integer", "other"},
                        {"gone", "skip", ""}}),
              ElementsAre("B.index keyword", "a.id keyword", "a.name keyword", "a_b long counter",
                          "n long", "peer.ip.addr ip", "share float gauge"));
  EXPECT_THAT(Generate({{"a", "Counter64", "counter"}}, false),
              ElementsAre("B.index keyword", "a long"));
}

TEST(SnmpTemplate, TwoTypesConflictUnlessOneIsAConvertedTemperature) {
  // EnumInteger on "x" already writes "x.id" as a keyword, so an attribute that is itself named
  // "x.id" collides with it. Type A is the one met first.
  EXPECT_THAT(
      Generate({{"x", "EnumInteger", ""}, {"x.id", "Integer32", ""}}),
      ElementsAre(
          R"(field "x.id" has a duplicate with a different type - type A: "keyword", type B: "long")"));
  // Alone, a converted temperature stays a double. For b the later Integer replaces it, and for c
  // the earlier Integer is kept, so both orders end in long.
  EXPECT_THAT(Generate({{"a", "TemperatureDeciF", ""},
                        {"b", "TemperatureK", ""},
                        {"b", "Integer", ""},
                        {"c", "Integer", ""},
                        {"c", "TemperatureFNotZero", ""}}),
              ElementsAre("B.index keyword", "a double", "b long", "c long"));
}

TEST(SnmpTemplate, NoObjectsGiveAnEmptyList) {
  // The generated text is indented, so it has to be compacted before the comparison.
  EXPECT_EQ(Compact(Must(GenerateSnmpInputComponentTemplate({}, false))),
            R"({"version":205,"template":{"mappings":{"dynamic_templates":[]}}})");
}

}  // namespace
}  // namespace marrowgate::templates
