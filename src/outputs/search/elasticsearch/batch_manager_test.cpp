/*
 * Checks which batch a record type is routed to, what text a record becomes and which URL a batch
 * is sent to, using the Elasticsearch settings. A test adjusts Settings, calls Make to build the
 * Manager from them, and then reads it through Route, Item and Url. The checks compare strings, so
 * they need no server.
 */
#include "outputs/search/batch_manager.h"

#include <cmath>

#include <gmock/gmock.h>

#include "base/text.h"
#include "outputs/search/elasticsearch/elasticsearch.h"
#include "testkit/output_rig.h"
#include "testkit/results.h"

namespace marrowgate::elasticsearch {
namespace {

using base::AppType;
using jzdata::RecordType;
using templates::IndexPeriod;
using testing::HasSubstr;
using testing::StartsWith;
using testkit::FieldList;
using testkit::Must;

class Batches : public testing::Test {
 protected:
  // Call it after changing Settings, and again after a further change, since the Manager is built
  // from the settings as they stand here.
  void Make(templates::Naming naming = {}, AppType app = AppType::Snmp) {
    Manager = search::NewBatchManager(Settings, Must(search::ResolveCluster(Settings, {})), naming,
                                      app, "1.0");
  }

  // The router is indexed by the number of the enum value and yields the name of a batch, which is
  // also the key into BatchStrategies.
  const std::string& Route(RecordType type) const {
    return Manager.BatchRouter[static_cast<size_t>(type)];
  }

  // Returns the written text, or the error's message on failure, so that one matcher can check
  // either. The record's app is set apart from the one given to Make, which lets a test show which
  // of the two an index name follows.
  std::string Item(RecordType type, FieldList fields, FieldList rev = {},
                   AppType app = AppType::Snmp) {
    jzdata::Record record = testkit::MakeRecord(type, fields, rev);
    record.App = app;
    base::Buffer body;
    const Result<> written = Manager.BatchStrategies.at(Route(type)).PreprocessRecord(record, body);
    return written ? std::string(body.View()) : written.error().Message();
  }

  std::string Url(RecordType type) const {
    return Must(Manager.BatchStrategies.at(Route(type)).BuildHttpRequest("node:1", ""))
        .Url()
        .String();
  }

  Conf Settings = conf::Defaults<Conf>();
  httpoutput::BatchManager Manager;
};

TEST_F(Batches, AnItemIsAnActionAndAFlatDocument) {
  Settings.DropFields = "gone,@timestamp";
  Make();
  EXPECT_EQ(Item(RecordType::Telemetry,
                 {{"record.collect.timestamp", 7U},
                  {"b.c", 20.0},
                  {"a", "old"},
                  {"gone", 1},
                  {"n", UINT64_MAX}},
                 {{"a", "<\xff"}}),
            R"({"index":{"_index":"marrowgate-telemetry_snmp-norix-2.5-rollover"}})"
            "\n"
            R"({"@timestamp":7,"a":"\u003c\ufffd","b.c":20,"n":18446744073709551615,)"
            R"("record.collect.timestamp":7})");
  // The second field list reaches the document of a telemetry record, as above, but not that of a
  // flow record.
  EXPECT_THAT(Item(RecordType::Flow, {}, {{"reverse", 1}}), testing::Not(HasSubstr("reverse")));
  // JSON has no form for NaN, so the whole record fails instead of losing the one field.
  EXPECT_THAT(Item(RecordType::Metric, {{"a", NAN}}), StartsWith("error while marshalling json: "));
  EXPECT_EQ(Url(RecordType::Metric), "http://node:1/_bulk");
}

// Midnight UTC before 8 March 2024 is 1709856000 seconds. With precision "sec", 1709855999400 ms
// rounds down to the last second of 7 March and 1709855999500 ms rounds up to 8 March. The flow
// timestamp is read as seconds already. The index takes snmp or flow from the record, although
// Make was given Snmp throughout, and the quote in the suffix is escaped.
TEST_F(Batches, TheIndexFollowsEachRecordsTimeAndSource) {
  Settings.TimestampPrecision = "sec";
  Make({.Period = IndexPeriod::Daily, .Suffix = "a\"b"});
  const std::tuple<std::string_view, uint64_t, AppType, std::string> cases[] = {
      {"record.collect.timestamp", 1709855999400, AppType::Snmp,
       R"(snmp-norix-2.5-a\"b-2024.03.07")"},
      {"record.collect.timestamp", 1709855999500, AppType::Snmp,
       R"(snmp-norix-2.5-a\"b-2024.03.08")"},
      {"record.collect.timestamp", 1709855999500, AppType::Flow,
       R"(flow-norix-2.5-a\"b-2024.03.08")"},
      {"flow.collect.timestamp", 1709855999, AppType::Flow, R"(flow-norix-2.5-a\"b-2024.03.07")"},
  };
  for (const auto& [field, time, app, index] : cases) {
    EXPECT_THAT(Item(RecordType::Telemetry, {{field, time}}, {}, app),
                HasSubstr("-telemetry_" + index));
  }
}

// In the second row blanks around a name are trimmed, while empty and unknown names are skipped.
// The rows with the default list show that the app narrows it further: Snmp gets no flow batch,
// and Flow gets no log batch.
TEST_F(Batches, RoutesDependOnTheAllowedTypesAndTheInput) {
  // The batches of telemetry, metric, log, flow, flow_option, trace, ifa_hop and as_path_hop.
  const std::tuple<std::string_view, bool, AppType, std::string_view> cases[] = {
      {"", false, AppType::Snmp, ",,,,,,,"},
      {"flow, telemetry,,nonsense", false, AppType::Snmp, "default,,,default,,,,"},
      {"metric", true, AppType::Snmp, ",tsds_metric,,,,,,"},
      {jzdata::AllowedRecordTypes::kDefault, true, AppType::Snmp,
       "tsds_telemetry,tsds_metric,,,,,,"},
      {jzdata::AllowedRecordTypes::kDefault, true, AppType::Trap, ",tsds_metric,default,,,,,"},
      {jzdata::AllowedRecordTypes::kDefault, true, AppType::Flow,
       "default,tsds_metric,,tsds_flow,,,default,default"},
  };
  Settings.TLSEnable = true;
  for (const auto& [allowed, tsds, app, routes] : cases) {
    Settings.AllowedRecordTypes = allowed;
    Settings.TSDSEnable = tsds;
    Make({}, app);
    // Slot 0 of the router is left out, so that the joined text starts with telemetry.
    EXPECT_EQ(base::Join(std::span(Manager.BatchRouter).subspan(1), ","), routes);
  }
  // The checks from here on use the Manager that the last row left behind, with TLS, TSDS and the
  // Flow app, so that row has to stay last. A tsds batch has its index in the URL, while the
  // default batch names it in each item.
  EXPECT_EQ(Url(RecordType::Flow), "https://node:1/marrowgate-flow-norix-2.5-tsds/_bulk");
  EXPECT_EQ(Url(RecordType::IfaHop), "https://node:1/_bulk");
  EXPECT_THAT(Item(RecordType::IfaHop, {}),
              StartsWith(R"({"index":{"_index":"marrowgate-path-norix-2.5-rollover"}})"));
  // The action is empty because the URL already names the index, and it is "create" instead of
  // "index".
  EXPECT_EQ(Item(RecordType::Metric, {{"record.collect.timestamp", 7U}}),
            "{\"create\":{ }}\n"
            R"({"@timestamp":7,"record.collect.timestamp":7,)"
            R"("tsds.routing_path.key":"da39a3ee5e6b4b0d3255bfef95601890afd80709"})");
}

}  // namespace
}  // namespace marrowgate::elasticsearch
