/*
 * Runs the OpenSearch bootstrap against a fake server, once with faults in single steps and once
 * with templates disabled. The rig is set up first, then started and observed through its log, its
 * outcome and its recorded calls.
 */
#include <gmock/gmock.h>

#include "outputs/search/opensearch/opensearch.h"
#include "testkit/bootstrap_rig.h"

namespace marrowgate::opensearch {
namespace {

using testkit::kRefused;
using testkit::kUnavailable;

constexpr testkit::SearchEngine kOpen = testkit::SearchEngine::OpenSearch;

// The two policy rows disturb the same request: a 503 answer is reported with the insert context,
// a refused one with the creation error.
TEST(Bootstrap, LogsWhyAStepFailedAndFinishesOnceItPasses) {
  const testkit::BootstrapFault faults[] = {
      {"PUT /_plugins/*", kUnavailable,
       "error while inserting default ism policy: unexpected status code 503: {}"},
      {"PUT /_plugins/*", kRefused, "error creating ism policy: [1]"},
      {"PUT /_component_template/*rndtrip*", kUnavailable,
       "unexpected response status code of 503 - expecting 200 - {}\""},
      {"GET /_index_template/*", kUnavailable,
       "error while checking if index template exists: status code 503 is not expected"},
      {"PUT /*-000001", kUnavailable,
       "-000001': error creating index: unexpected status code 503: {}"},
  };
  testkit::ExpectBootstrapOutlives(kOpen, Profile(), faults);
}

// Waiting for the outcome first ensures that the run is over when the calls are counted. The one
// switch turns off the policy and the write index along with the templates.
TEST(Bootstrap, DisabledItSendsNothing) {
  testkit::BootstrapRig rig(kOpen, Profile());
  rig.Params.IndexTemplateEnable = false;
  rig.Start();
  EXPECT_EQ(rig.Outcome.get(), "no error");
  EXPECT_THAT(rig.Fake.Calls(), testing::IsEmpty());
}

}  // namespace
}  // namespace marrowgate::opensearch
