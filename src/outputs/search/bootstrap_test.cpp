/*
 * Runs the bootstrap against a fake search cluster and checks what it logs, what it returns and
 * what the cluster holds afterwards. A `Rig` owns the parameters, the fake, the captured log and
 * the thread on which the bootstrap runs. A test adjusts the parameters, sets any faulty reply
 * with `Answer`, and only then calls `Start`, since the thread reads them from there on.
 */
#include "outputs/search/bootstrap.h"

#include <future>

#include <gmock/gmock.h>

#include "outputs/search/elasticsearch/elasticsearch.h"
#include "outputs/search/opensearch/opensearch.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"
#include "testkit/search_cluster.h"

namespace marrowgate::search {
namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;
using testkit::ErrorOf;
using testkit::HttpFault;
using testkit::HttpReply;
using testkit::SearchEngine;

constexpr SearchEngine kElastic = SearchEngine::Elasticsearch;
constexpr SearchEngine kOpen = SearchEngine::OpenSearch;
// The smallest component template the tests need; its content plays no part in them.
constexpr std::string_view kEmptyComponent = R"({"template":{"mappings":{}}})";

/// The bootstrap of the SNMP templates against an empty cluster, with short pauses.
struct Rig {
  // The component templates are derived from the index templates, so those have to be made first.
  explicit Rig(SearchEngine engine)
      : Engine(engine == kElastic ? elasticsearch::Profile() : opensearch::Profile()),
        Fake(engine, "*") {
    const base::AppType input = base::AppType::Snmp;
    Params.IndexTemplates = templates::MakeIndexTemplates(jzdata::AllowedRecordTypes(), {&input, 1},
                                                          {.Lifecycle = Engine.Lifecycle});
    Params.ComponentTemplates =
        testkit::Must(GenerateComponentTemplates(Params.IndexTemplates, kEmptyComponent));
  }
  // Ends a bootstrap that would otherwise retry for good. The destructor of a future from
  // `std::async` waits for its thread, so without this a test that leaves the loop running would
  // hang.
  ~Rig() { Stop.request_stop(); }

  void Answer(std::string call, HttpReply reply) {
    Fake.Intercept([=](const testkit::HttpRequest& request) {
      return testkit::Matches(call, request.Method + " " + request.Target) ? std::optional(reply)
                                                                           : std::nullopt;
    });
  }

  // Needs a thread of its own, because the bootstrap blocks while it retries and the test has to
  // watch the log meanwhile.
  void Start() {
    Outcome = std::async(std::launch::async, [this] {
      return ErrorOf(RunBootstrap(Engine, {{Fake.Server().Address()}}, Params, Stop.get_token(),
                                  Log.Logger()));
    });
  }

  const Profile& Engine;
  testkit::SearchCluster Fake;
  // Templates enabled, no overwriting, policy "p", and lists that the constructor fills. The
  // pauses of 10 and 5 milliseconds keep retries quick, while the timeout of a minute keeps slow
  // machines from adding failures of their own.
  BootstrapParams Params{true, false, "p", {}, {}, {10ms, 5ms, 1min}};
  testkit::CapturedLog Log;
  std::stop_source Stop;
  // Declared last and so destroyed first: the thread has ended before the log, the parameters and
  // the fake it uses go away.
  std::future<std::string> Outcome;
};

// Each case breaks one call, waits for the reason in the log, then lifts the fault and expects the
// same run to finish.
TEST(Bootstrap, LogsWhyAStepFailedAndFinishesOnceItPasses) {
  const HttpReply unavailable{503, "{}"};
  // Status 200 with an "error" member: the steps must look into the body and not trust the status
  // alone.
  const HttpReply refused{200, R"({"error":[1]})"};
  // Engine, broken call, its reply, and a part of the log text that must appear. The pieces of
  // text span the joints between nested messages, so they also pin down the context each layer
  // adds.
  const std::tuple<SearchEngine, std::string, HttpReply, std::string> cases[] = {
      {kElastic, "GET /_ilm/*", unavailable,
       "error while creating default ilm policy: error while checking if ilm policy exists: "
       "unexpected status code 503: {}"},
      {kElastic,
       "GET /_ilm/*",
       {.Fault = HttpFault::Reset},
       "error while checking ilm policy 'p' exists: GET"},
      {kElastic, "PUT /_ilm/*", unavailable,
       "error while inserting ilm policy: unexpected status code 503: {}"},
      {kElastic, "PUT /_ilm/*", refused, "error while sending put request for ilm policy 'p': [1]"},
      {kOpen, "PUT /_plugins/*", unavailable,
       "error while inserting default ism policy: unexpected status code 503: {}"},
      {kOpen, "PUT /_plugins/*", refused, "error creating ism policy: [1]"},
      {kElastic, "GET /_component_template/*", unavailable,
       "retrying in 5 milliseconds - status code 503 is not expected, expecting 404 or 200 - {} ; "
       "status"},
      {kOpen, "PUT /_component_template/*rndtrip*", unavailable,
       "unexpected response status code of 503 - expecting 200 - {}\""},
      {kOpen, "GET /_index_template/*", unavailable,
       "error while checking if index template exists: status code 503 is not expected"},
      {kElastic, "PUT /_index_template/*", unavailable,
       "expecting 200: {}; error inserting template 'marrowgate-metric-norix-2.5'"},
      {kElastic,
       "HEAD *",
       {403},
       "error while checking if write index exists: unexpected response status code - 403"},
      {kOpen, "PUT /*-000001", unavailable,
       "-000001': error creating index: unexpected status code 503: {}"},
      {kElastic, "PUT /*-000001", refused, "-000001': error creating index: [1]"},
  };
  for (const auto& [engine, call, reply, reason] : cases) {
    Rig rig(engine);
    rig.Answer(call, reply);
    rig.Start();
    ASSERT_TRUE(rig.Log.WaitFor(reason, 2)) << reason << "\n" << rig.Log.Text().substr(0, 4000);
    // An empty interceptor gives every call back to the fake, so a later attempt can pass.
    rig.Fake.Intercept({});
    // Blocks until the bootstrap returns, which shows that it recovered without being started
    // again.
    EXPECT_EQ(rig.Outcome.get(), "no error");
    EXPECT_EQ(rig.Fake.Snapshot().WriteIndices.size(), 2U);
    EXPECT_THAT(rig.Fake.Snapshot().Problems, IsEmpty());
  }
}

// The peer accepts the call but sends no answer, so only the request timeout can end an attempt.
// The outcome is not awaited, as this bootstrap cannot succeed; the rig's destructor stops it.
TEST(Bootstrap, ASilentPeerTimesOut) {
  Rig rig(kElastic);
  rig.Params.Times.RequestTimeout = 50ms;
  rig.Answer("*", {.Fault = HttpFault::Stall});
  rig.Start();
  EXPECT_TRUE(rig.Log.WaitFor("elasticsearch/bootstrap-failure", 2));
}

// Component templates are sent in chunks, and a chunk that fails is retried in place instead of
// failing the whole bootstrap.
TEST(Bootstrap, AFailingChunkHoldsUpTheRestUntilShutdown) {
  Rig rig(kElastic);
  rig.Params.ComponentTemplates.clear();
  // Seventeen templates make three chunks, as the "1/3" below shows.
  for (int i = 1; i <= 17; ++i)
    rig.Params.ComponentTemplates.push_back({fmt::format("c{}", i), std::string(kEmptyComponent)});
  rig.Answer("PUT /_component_template/c16", {400, "{}"});
  rig.Start();
  ASSERT_TRUE(rig.Log.WaitFor("error inserting chunk", 3));
  rig.Stop.request_stop();
  EXPECT_EQ(rig.Outcome.get(), "context canceled");
  // Logged once, although the failing chunk was tried repeatedly: chunks that passed are not sent
  // again.
  EXPECT_EQ(rig.Log.Count("chunk 1/3 created successfully"), 1);
  // The retries stay inside the installer, and a shutdown is not reported as a failure.
  EXPECT_EQ(rig.Log.Count("bootstrap-failure"), 0);
  // Of the 17, c16 is refused, and c17 does not get in while c16 holds things up.
  EXPECT_EQ(rig.Fake.Snapshot().Components.size(), 15U);
}

// Being disabled counts as success, and not even a check reaches the cluster.
TEST(Bootstrap, DisabledItSendsNothing) {
  Rig rig(kOpen);
  rig.Params.IndexTemplateEnable = false;
  rig.Start();
  EXPECT_EQ(rig.Outcome.get(), "no error");
  EXPECT_THAT(rig.Fake.Calls(), IsEmpty());
}

}  // namespace
}  // namespace marrowgate::search
