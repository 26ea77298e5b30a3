// The Elasticsearch and OpenSearch outputs, against a strict stand-in for the server.
#include <gmock/gmock.h>

#include "base/text.h"
#include "base/time_text.h"
#include "testkit/certificates.h"
#include "testkit/collector.h"
#include "testkit/search_cluster.h"
#include "testkit/snmp_files.h"
#include "testkit/snmpd.h"
#include "testkit/wait.h"

namespace marrowgate {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using namespace testkit;

constexpr SearchEngine kElastic = SearchEngine::Elasticsearch;
constexpr SearchEngine kOpen = SearchEngine::OpenSearch;

// Stems of the index names. The tests add what the settings call for: kFirst, a date or "-tsds".
// With kFirst the metric index is marrowgate-metric-norix-2.5-rollover-000001.
const std::string kTelemetry = "marrowgate-telemetry_snmp-norix-2.5";
const std::string kMetric = "marrowgate-metric-norix-2.5";
const std::string kFirst = "-rollover-000001";

/// A cluster, and the files of a collector that writes to it.
struct Site {
  explicit Site(SearchEngine engine, std::string authorization = "", HttpStubOptions options = {})
      : Prefix(engine == kElastic ? "JZ_OUTPUT_ELASTICSEARCH_" : "JZ_OUTPUT_OPENSEARCH_"),
        Cluster(engine, std::move(authorization), options) {}
  // A test with a Site also fails on whatever the cluster noted as a problem. Declare the Site
  // before its Collector: the collector is then destroyed first and can send nothing more when
  // this check runs.
  ~Site() { EXPECT_THAT(Cluster.Snapshot().Problems, IsEmpty()); }

  /// `own` are the output's settings, named without their common beginning.
  base::Environment Settings(base::Environment own = {}, base::Environment others = {}) {
    // Inserting skips names that are already there, so these are defaults and a test can replace
    // any of them, as one does with ADDRESSES.
    own.insert(
        {{"ENABLE", "true"}, {"ADDRESSES", Cluster.Server().Address()}, {"BATCH_DEADLINE", "100"}});
    // API_KEY, for example, becomes JZ_OUTPUT_ELASTICSEARCH_API_KEY.
    for (const auto& [name, value] : own) others[Prefix + name] = value;
    others.insert({{"JZ_METRICS_INTERVAL", "1"}, {"JZ_OUTPUT_STDOUT_ENABLE", "false"}});
    return Files.Settings(std::move(others));
  }

  /// The calls from `first` up to the first health check or bulk request, less the names of
  /// templates, which go in any order.
  std::vector<std::string> BootstrapCalls(size_t first = 0) const {
    // `first` is the number of calls seen before the start in question, so it cannot be larger
    // than the list.
    std::vector<std::string> calls = Cluster.Calls();
    calls.erase(calls.begin(), calls.begin() + first);
    // If neither kind of call was made, the search gives the end and nothing is cut.
    calls.erase(std::ranges::find_if(
                    calls, [](auto& call) { return call == "GET /" || call.ends_with("_bulk"); }),
                calls.end());
    for (std::string& call : calls) {
      // "PUT /_index_template/x" becomes "PUT /_index_template", so calls that differ in the name
      // alone are equal and can be counted.
      if (base::Contains(call, "_template/")) call.resize(call.rfind('/'));
    }
    return calls;
  }

  const std::string Prefix;
  SearchCluster Cluster;
  SnmpFiles Files{SnmpFiles::kStarter};
};

// Spells out a list of calls from counts: {{2, "a"}, {1, "b"}} gives a, a, b.
std::vector<std::string> Repeat(std::initializer_list<std::pair<size_t, std::string>> runs) {
  std::vector<std::string> calls;
  for (const auto& [count, call] : runs) calls.insert(calls.end(), count, call);
  return calls;
}

bool IsReady(const Collector& collector) {
  // Curl prints the body alone here, and the body itself begins with the status, as in "200 -
  // Ready!".
  return RunCommand({"curl", "-sS", fmt::format("http://127.0.0.1:{}/readyz", collector.ApiPort())})
      .starts_with("200");
}

// One configuration, and the exact names of the two indices it must lead to.
struct Variant {
  std::string Name;
  SearchEngine Engine;
  base::Environment Settings;
  std::string TelemetryIndex;
  std::string MetricIndex;
};

// GoogleTest finds this function by the type of its argument. The printed name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.Name; }

class SearchIndexing : public testing::TestWithParam<Variant> {};

TEST_P(SearchIndexing, EveryFieldOfARealPollFitsItsMapping) {
  const Snmpd agent("sysservices 72");
  Site site(GetParam().Engine);
  // Intervals of 1 for all three groups bring in records of each kind soon.
  site.Files.Write("devices/d.yml",
                   fmt::format("d: {{ip: 127.0.0.1, port: {}, version: 2c, communities: [public], "
                               "device_groups: [host], "
                               "poll_intervals: {{system: 1, netif: 1, storage: 1}}}}",
                               agent.Port()));
  Collector collector(site.Settings(GetParam().Settings));

  const std::string& telemetry = GetParam().TelemetryIndex;
  // The fields come from different groups, and each is waited for on its own because their records
  // arrive independently. The one still absent is named on failure.
  for (const std::string_view field :
       {"system.uptime", "netif.bytes.in", "storage.units.total", "netif.bandwidth.util.in"}) {
    ASSERT_TRUE(WaitFor([&] {
      return std::ranges::any_of(site.Cluster.WaitForDocuments(telemetry),
                                 [&](auto& document) { return document.contains(field); });
    })) << field;
  }
  // The metric index must exist too before the collector ends, or the count of two below could
  // fail by chance.
  site.Cluster.WaitForDocuments(GetParam().MetricIndex);
  EXPECT_EQ(collector.Terminate(), 0);

  // Taken after the collector has ended, so the state no longer changes.
  const SearchCluster::State state = site.Cluster.Snapshot();
  // A third index would mean that records went to a wrongly built name.
  EXPECT_EQ(state.Indices.size(), 2U);
  // Texts that no mapping names become keywords. A number's type would depend on its first value.
  EXPECT_THAT(
      state.Indices.at(telemetry).Guessed,
      testing::IsSubsetOf({"collector.host.name", "collector.ip.addr", "tsds.routing_path.key"}));
}

// ECS turns "norix" in the names into "ecs-8.0", and time series replace the rollover suffix with
// "-tsds". The last variant keeps its rollover names although it asks for a daily period;
// DatedIndicesNeedNoPolicyOrAlias also switches the storage optimization off and gets dates.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchIndexing,
    testing::Values(Variant{"Elasticsearch", kElastic, {}, kTelemetry + kFirst, kMetric + kFirst},
                    Variant{"TimeSeries",
                            kElastic,
                            {{"TSDS_ENABLE", "true"}},
                            kTelemetry + "-tsds",
                            kMetric + "-tsds"},
                    Variant{"EcsTimeSeries",
                            kElastic,
                            {{"TSDS_ENABLE", "true"}, {"ECS_ENABLE", "true"}},
                            "marrowgate-telemetry_snmp-ecs-8.0-2.5-tsds",
                            "marrowgate-metric-ecs-8.0-2.5-tsds"},
                    Variant{"OpenSearchEcs",
                            kOpen,
                            {{"ECS_ENABLE", "true"}, {"INDEX_PERIOD", "daily"}},
                            "marrowgate-telemetry_snmp-ecs-8.0-2.5" + kFirst,
                            "marrowgate-metric-ecs-8.0-2.5" + kFirst}),
    testing::PrintToStringParamName());

// Three starts against one cluster, each finding what the earlier ones installed. The first
// creates everything. The second writes the templates again but leaves the policy and the indices
// alone. The third may not overwrite, so it just asks for the templates.
TEST(Search, TheFirstStartInstallsEverythingAndTheNextOnlyWhatItMay) {
  for (const auto& [engine, policy] : {std::pair(kElastic, "/_ilm/policy/marrowgate"),
                                       std::pair(kOpen, "/_plugins/_ism/policies/marrowgate")}) {
    Site site(engine);
    // Runs one collector until it is healthy and returns the calls of its bootstrap. The count is
    // taken beforehand, since the cluster keeps the calls of earlier starts.
    const auto start = [&](base::Environment own) {
      const size_t first = site.Cluster.Calls().size();
      // The spaces round the comma must be trimmed, and the second address, where no cluster
      // answers, must not stop the bootstrap.
      own["ADDRESSES"] = site.Cluster.Server().Address() + " , 127.0.0.1:1";
      Collector collector(site.Settings(own));
      EXPECT_TRUE(collector.WaitForOutput("healthcheck success"));
      EXPECT_EQ(collector.Terminate(), 0);
      return site.BootstrapCalls(first);
    };
    const std::string getPolicy = fmt::format("GET {}", policy);
    const std::string askTelemetry = "HEAD /_alias/" + kTelemetry + "-rollover";
    const std::string askMetric = "HEAD /_alias/" + kMetric + "-rollover";
    // An alias is asked for before its first index is created, and telemetry comes before metrics.
    // The six component templates precede the two index templates.
    EXPECT_EQ(start({}), Repeat({{1, getPolicy},
                                 {1, fmt::format("PUT {}", policy)},
                                 {6, "PUT /_component_template"},
                                 {2, "PUT /_index_template"},
                                 {1, askTelemetry},
                                 {1, "PUT /" + kTelemetry + kFirst},
                                 {1, askMetric},
                                 {1, "PUT /" + kMetric + kFirst}}));
    // The HEAD requests now find the aliases, so no index is created.
    EXPECT_EQ(start({}), Repeat({{1, getPolicy},
                                 {6, "PUT /_component_template"},
                                 {2, "PUT /_index_template"},
                                 {1, askTelemetry},
                                 {1, askMetric}}));
    EXPECT_EQ(start({{"INDEX_TEMPLATE_OVERWRITE", "false"}}),
              Repeat({{1, getPolicy},
                      {6, "GET /_component_template"},
                      {2, "GET /_index_template"},
                      {1, askTelemetry},
                      {1, askMetric}}));
  }
}

TEST(Search, DatedIndicesNeedNoPolicyOrAlias) {
  const Certificates& certificates = TestCertificates();
  // The cluster insists on this authorization and on a client certificate, so documents arrive
  // only if the settings below supply both.
  Site site(kElastic, "ApiKey key", {.Tls = true, .RequireClientCertificate = true});
  // Adding half a second before the cut to a day has the effect of rounding to the nearest second,
  // to go with the precision set below: 23:59:59.7 already counts as the next day.
  const auto today = [] {
    return kMetric + base::FormatUtc(base::Now() + std::chrono::milliseconds(500), "-lab-%Y.%m.%d");
  };
  const std::string atStart = today();
  Collector collector(site.Settings({{"STORAGE_OPTIMIZATION_ENABLE", "false"},
                                     {"INDEX_PERIOD", "daily"},
                                     {"INDEX_SUFFIX", "lab"},
                                     {"API_KEY", "key"},
                                     {"TLS_ENABLE", "true"},
                                     {"CLIENT_CA_CERT_FILEPATH", certificates.CA},
                                     {"CLIENT_CERT_FILEPATH", certificates.ClientCert},
                                     {"CLIENT_KEY_FILEPATH", certificates.ClientKey}},
                                    {{"JZ_PROCESSOR_TIMESTAMP_PRECISION", "sec"}}));
  ASSERT_TRUE(WaitFor([&] { return !site.Cluster.Snapshot().Indices.empty(); }));
  // Midnight may pass while the test runs, so the day at the start and the day now are both
  // accepted.
  EXPECT_THAT(site.Cluster.Snapshot().Indices.begin()->first, testing::AnyOf(atStart, today()));
  // Neither a policy, nor an alias, nor an index is asked for or created ahead of the first bulk
  // request.
  EXPECT_EQ(site.BootstrapCalls(),
            Repeat({{6, "PUT /_component_template"}, {2, "PUT /_index_template"}}));
}

TEST(Search, SignedRequestsNeedNoHealthCheck) {
  // The credential must carry the access key and region of the settings below. The date and the
  // signature change from run to run, hence the stars.
  Site site(kOpen, "AWS4-HMAC-SHA256 Credential=id/*/eu-west-1/aoss/aws4_request, *");
  Collector collector(site.Settings(
      {{"AWS_ACCESS_KEY", "id"}, {"AWS_SECRET_KEY", "secret"}, {"AWS_REGION", "eu-west-1"}}));
  // Documents in the index show that the bootstrap is over, so a health check would be among the
  // calls by now.
  site.Cluster.WaitForDocuments(kMetric + kFirst);
  EXPECT_THAT(site.Cluster.Calls(), Not(Contains("GET /")));
}

TEST(Search, WaitsUnreadyForTheClusterAndOutlivesItsRestart) {
  Site site(kElastic);
  // Stopped before the collector starts, so that its first attempt has to fail. The collector
  // keeps the address it is given, so the server must come back at the same one.
  site.Cluster.Server().Stop();
  Collector collector(site.Settings({{"RETRY_BACKOFF", "10"}}));
  ASSERT_TRUE(collector.WaitForOutput("elasticsearch/bootstrap-failure"));
  EXPECT_FALSE(IsReady(collector));
  site.Cluster.Server().Start();
  site.Cluster.WaitForDocuments(kMetric + kFirst);
  EXPECT_TRUE(IsReady(collector));

  site.Cluster.Server().Stop();
  // The collector has to notice the outage before the server returns; otherwise the restart might
  // go unseen and prove nothing.
  ASSERT_TRUE(collector.WaitForOutput("connection marked as dead"));
  // Counted while the server is down, when nothing can be added, so one document more must come
  // from after the restart.
  const size_t before = site.Cluster.WaitForDocuments(kMetric + kFirst).size();
  site.Cluster.Server().Start();
  site.Cluster.WaitForDocuments(kMetric + kFirst, before + 1);
}

// Interrupts the bootstrap in two states: during a request that gets no answer, and after answers
// that refuse the login. The error code differs between them, but the reason is the same.
TEST(Search, ASignalEndsTheBootstrap) {
  const std::tuple<SearchEngine, HttpReply, std::string_view, std::string_view> cases[] = {
      {kElastic,
       {.Fault = HttpFault::Stall},
       "insert process is enabled",
       "elasticsearch/cannot-bootstrap-client"},
      {kOpen,
       {401, "Unauthorized"},
       "username/password is incorrect",
       "opensearch/bootstrap-failure"},
  };
  for (const auto& [engine, reply, logged, code] : cases) {
    Site site(engine);
    // Set before the collector starts, so its first request already meets this answer. The handler
    // holds its own copy of the reply.
    site.Cluster.Intercept([answer = reply](const auto&) { return answer; });
    Collector collector(site.Settings());
    ASSERT_TRUE(site.Cluster.Server().WaitForRequests(1) && collector.WaitForOutput(logged));
    // The exit status is 1, unlike after a normal shutdown, because the output was never ready.
    EXPECT_EQ(collector.Terminate(), 1);
    EXPECT_THAT(collector.Stdout(),
                HasSubstr(fmt::format(R"("code":"{}","reason":"context canceled")", code)));
  }
}

TEST(Search, ABadSettingEndsTheStartBeforeAnyRequest) {
  const std::string objects = "JZ_INPUT_SNMP_OBJECT_DEFINITIONS_DIRECTORY_PATH";
  // In each case the engine, the output's own settings, those of other parts under their full
  // names, and a piece of the message.
  const std::tuple<SearchEngine, base::Environment, base::Environment, std::string_view> cases[] = {
      {kOpen,
       {},
       {{objects, "/no/such/directory"}},
       R"(failed to create snmp component templates","code":"opensearch/cannot-bootstrap-client)"},
      {kOpen, {}, {{objects, ""}}, "opensearch/conf-error"},
      {kOpen, {{"ALLOWED_RECORD_TYPES", ""}}, {}, "failed validation: valid_record_types"},
      {kElastic, {{"CLOUD_ID", "x"}}, {}, "failed to get elasticsearch addresses"},
      {kElastic,
       {{"CLIENT_CERT_FILEPATH", TestCertificates().ClientCert}},
       {},
       "failed validation: required_with"},
      {kElastic,
       {{"TLS_ENABLE", "true"}, {"TLS_CA_CERT_FILEPATH", TestCertificates().ClientKey}},
       {},
       "error while creating elasticsearch client"},
  };
  for (const auto& [engine, own, others, message] : cases) {
    Site site(engine);
    Collector collector(site.Settings(own, WithoutSnmp(others)));
    EXPECT_EQ(collector.Wait(), 1);
    EXPECT_THAT(collector.Stdout() + collector.Stderr(), HasSubstr(message));
    // The cluster is up and would record a call, so an empty list shows that the settings were
    // checked before it was contacted.
    EXPECT_THAT(site.Cluster.Calls(), IsEmpty());
  }
}

}  // namespace
}  // namespace marrowgate
