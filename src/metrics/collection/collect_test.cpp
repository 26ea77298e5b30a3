/*
 * Runs Collect on a thread of its own with an interval of zero, and checks the records, the
 * warning and the shutdown.
 */
#include "metrics/collection/collect.h"

#include <algorithm>
#include <thread>

#include <gmock/gmock.h>

#include "jzdata/json_encoder.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"

namespace marrowgate::collection {
namespace {

using testing::ContainsRegex;

// Renders the fields as one JSON object with dotted keys, so that a single pattern can check their
// names, values and order.
std::string Flat(const jzdata::Record& record) {
  base::Buffer out;
  testkit::Must(jzdata::JsonEncoder().AppendFlat(out, record.Fields));
  return std::string(out.View());
}

// An interval of 0 has no timer: collection falls back to the default instead of failing or
// spinning, and still gathers both registries once at the start.
TEST(Collect, GathersAtOnceAndTakesTheDefaultForAnIntervalThatIsNotPositive) {
  metrics::Provider provider("talvenor", "lab");
  provider.DefaultRegistry()
      .NewCounter({.Name = "app_info", .Help = "Application information"})
      .Inc();
  // The group puts its name before that of the metric, giving outputs_depth, and its output label
  // joins the two that come from the provider. The counter in the default registry has no labels,
  // which the first pattern below checks.
  provider.RegisterMetricGroup("outputs", {{"output", "splunk"}}).NewGauge("depth", "").Set(2);
  jzdata::RecordQueue records(8);
  testkit::CapturedLog log;

  std::jthread collecting([&](std::stop_token stop) {
    Collect(stop, provider, base::Duration::zero(), records, log.Logger());
  });
  // One deadline for both records, so a collector that delivers nothing fails the test after ten
  // seconds instead of hanging it. The jthread is then stopped and joined as the test returns.
  const base::Patience patience(base::Clock::now() + std::chrono::seconds(10));
  std::vector<std::string> texts;
  while (texts.size() < 2) {
    const std::optional<jzdata::Record> record = records.Pop(patience);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Type, jzdata::RecordType::Metric);
    texts.push_back(Flat(*record));
  }
  // The first keys differ at app_info and help, so sorting puts the counter before the gauge.
  std::ranges::sort(texts);  // two workers build records, so families may come in either order
  EXPECT_THAT(texts[0], ContainsRegex(R"(^\{"prometheus.metric.app_info":1,)"
                                      R"("prometheus.metric.help":"Application information",)"
                                      R"("prometheus.metric.type":"COUNTER",)"
                                      R"("prometheus.metric.uuid":"[-0-9a-f]{36}"\}$)"));
  EXPECT_THAT(texts[1], ContainsRegex(R"(^\{"prometheus.metric.help":"",)"
                                      R"("prometheus.metric.label.application":"talvenor",)"
                                      R"("prometheus.metric.label.instance_name":"lab",)"
                                      R"("prometheus.metric.label.output":"splunk",)"
                                      R"("prometheus.metric.outputs_depth":2,)"
                                      R"("prometheus.metric.type":"GAUGE",)"));
  // The logged 900 is the replacement, not the zero that was passed in.
  EXPECT_EQ(log.Count(R"("msg":"metrics interval is not positive, using the default",)"
                      R"("interval":900})"),
            1);

  // Joining before the count makes sure that Collect has written its last line.
  collecting.request_stop();
  collecting.join();
  EXPECT_EQ(log.Count("stopping metric collection"), 1);
  // The next gathering would be 900 seconds away, so the two records already taken must be the
  // whole output.
  EXPECT_EQ(records.Size(), 0U);
}

}  // namespace
}  // namespace marrowgate::collection
