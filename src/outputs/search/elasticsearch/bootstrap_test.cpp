/*
 * Runs the Elasticsearch bootstrap against a fake server that fails on chosen requests, and checks
 * what is logged and how the run ends. A test sets the parameters and the faulty answers on the
 * rig before Start, then waits on the log or on the outcome.
 */
#include <gmock/gmock.h>

#include "outputs/search/elasticsearch/elasticsearch.h"
#include "testkit/bootstrap_rig.h"

namespace marrowgate::elasticsearch {
namespace {

using namespace std::chrono_literals;
using testkit::BootstrapRig;
using testkit::HttpFault;
using testkit::kRefused;
using testkit::kUnavailable;

constexpr testkit::SearchEngine kElastic = testkit::SearchEngine::Elasticsearch;

// A row holds the request to disturb, the faulty answer and a fragment expected in the log. Some
// requests appear twice because a 503 answer and a failed request take different paths and are
// worded differently.
TEST(Bootstrap, LogsWhyAStepFailedAndFinishesOnceItPasses) {
  const testkit::BootstrapFault faults[] = {
      {"GET /_ilm/*", kUnavailable,
       "error while creating default ilm policy: error while checking if ilm policy exists: "
       "unexpected status code 503: {}"},
      {"GET /_ilm/*",
       {.Fault = HttpFault::Reset},
       "error while checking ilm policy 'p' exists: GET"},
      {"PUT /_ilm/*", kUnavailable,
       "error while inserting ilm policy: unexpected status code 503: {}"},
      {"PUT /_ilm/*", kRefused, "error while sending put request for ilm policy 'p': [1]"},
      {"GET /_component_template/*", kUnavailable,
       "retrying in 5 milliseconds - status code 503 is not expected, expecting 404 or 200 - {} ; "
       "status"},
      {"PUT /_index_template/*", kUnavailable,
       "expecting 200: {}; error inserting template 'marrowgate-metric-norix-2.5'"},
      {"HEAD *",
       {403},
       "error while checking if write index exists: unexpected response status code - 403"},
      {"PUT /*-000001", kRefused, "-000001': error creating index: [1]"},
  };
  testkit::ExpectBootstrapOutlives(kElastic, Profile(), faults);
}

// The short timeout ends the stalled request quickly. Waiting for two failures shows that
// bootstrap tries again after the first.
TEST(Bootstrap, ASilentPeerTimesOut) {
  BootstrapRig rig(kElastic, Profile());
  rig.Params.Times.RequestTimeout = 50ms;
  rig.Answer("*", {.Fault = HttpFault::Stall});
  rig.Start();
  EXPECT_TRUE(rig.Log.WaitFor("elasticsearch/bootstrap-failure", 2));
}

// Chunks hold eight templates, so 17 make three: c1 to c8, c9 to c16, and c17 alone. The answer
// 400 for c16 keeps the second chunk failing, and the third is not reached.
TEST(Bootstrap, AFailingChunkHoldsUpTheRestUntilShutdown) {
  BootstrapRig rig(kElastic, Profile());
  rig.Params.ComponentTemplates.clear();
  for (int i = 1; i <= 17; ++i) {
    rig.Params.ComponentTemplates.push_back(
        {fmt::format("c{}", i), std::string(BootstrapRig::kEmptyComponent)});
  }
  rig.Answer("PUT /_component_template/c16", {400, "{}"});
  rig.Start();
  ASSERT_TRUE(rig.Log.WaitFor("error inserting chunk", 3));
  // A failing chunk is repeated without limit, so without this request the outcome below would not
  // arrive.
  rig.Stop.request_stop();
  EXPECT_EQ(rig.Outcome.get(), "context canceled");
  EXPECT_EQ(rig.Log.Count("chunk 1/3 created successfully"), 1);
  EXPECT_EQ(rig.Log.Count("bootstrap-failure"), 0);
  // Eight from the first chunk and c9 to c15 from the second, since one refusal does not undo its
  // neighbours.
  EXPECT_EQ(rig.Fake.Snapshot().Components.size(), 15U);
}

}  // namespace
}  // namespace marrowgate::elasticsearch
