/*
 * Tests the metric groups, the usage report and the queue gauge through the text page that a
 * Provider yields. The fixture renders that page and turns a page into report JSON, and its
 * captured log shows what was logged on the way.
 */
#include <gmock/gmock.h>

#include "base/json.h"
#include "metrics/documents.h"
#include "metrics/groups.h"
#include "metrics/queue_gauge.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"

namespace marrowgate::metrics {
namespace {

using testing::HasSubstr;

class MetricsTest : public testing::Test {
 protected:
  std::string Page() const { return Exposition(provider_.Gather()); }
  std::string Report(const std::string& page) const {
    return testkit::Must(base::MarshalJson(GetMetricsDocuments(page, log_.Logger())));
  }

  Provider provider_{"talvenor", "lab"};
  testkit::CapturedLog log_;
};

TEST_F(MetricsTest, ALabelledSeriesAppearsWhenItIsFirstUsed) {
  SnmpInputMetrics input(provider_);
  EXPECT_THAT(Page(), testing::Not(HasSubstr("poll_total")));
  input.PollTotal.Inc("walk");
  input.PollTotal.Add("get", 2e6);
  // The expected text stops after the first digit, so it holds whether the page writes 2000000 or
  // 2e+06.
  EXPECT_THAT(Page(), HasSubstr("snmp_input_poll_total{application=\"talvenor\",instance_name="
                                "\"lab\",poll_type=\"get\"} 2"));
  EXPECT_THAT(Page(), HasSubstr("poll_type=\"walk\"} 1\n"));
}

TEST_F(MetricsTest, TheReportPairsSamplesByTheirLabels) {
  // The quote and the line break in run_id check that the value survives the escaping of the page,
  // the parser and the JSON.
  provider_.DefaultRegistry()
      .NewCounter(
          {.Name = "app_info", .Labels = {{"run_id", "r\"\n"}, {"cpus", "8"}, {"version", "1.2"}}})
      .Inc();
  OutputMetrics cribl(provider_, "default", "cribl");
  OutputMetrics splunk(provider_, "default", "splunk");
  cribl.RecordsReceived.Add("metric", 1);
  splunk.RecordsReceived.Add("telemetry", 7);
  splunk.RecordsSent.Add("telemetry", 5);
  splunk.BulkRequests.Inc();
  const std::string appInfo =
      R"([{"application":"talvenor","record_type":"app_info","instance_name":"","metric_value":1,"run_id":"r\"\n","cpus":8,"collector_version":"1.2"})";
  // Nothing has counted an errored record yet, so outputs_records_errored_total is absent and
  // neither output gets a document.
  EXPECT_EQ(Report(Page()), appInfo + "]");
  EXPECT_EQ(log_.Count(R"("reason":"no metrics found","metric":"outputs_records_sent_total")"), 1);

  // One errored record of cribl makes the family present, which lets the splunk document through.
  // Cribl has no sample of sent records and so gets no document, and its error differs from splunk
  // in the output label, so records_errored_total stays out.
  cribl.ErroredRecords.Inc("metric");
  EXPECT_EQ(
      Report(Page()),
      appInfo +
          R"(,{"application":"talvenor","record_type":"splunk","instance_name":"lab","run_id":"r\"\n","records_sent_total":5,"namespace":"default","records_received_total":7,"bulk_requests_total":1,"collector_version":""}])");
}

TEST_F(MetricsTest, ABrokenPageGivesNoReport) {
  // A line of HTML, an unclosed quote, an unclosed label list and a value that is not a number.
  // The first page starts with a good line, which shows that one bad line discards the whole page.
  for (const auto* page : {"app_info 1\n<html>", "app_info{a=\"b} 1", "app_info{a", "app_info x"}) {
    EXPECT_EQ(Report(page), "[]");
  }
  EXPECT_EQ(log_.Count("[metrics]: failed to parse metrics"), 4);
}

TEST_F(MetricsTest, AQueueGaugeLogsOnlyTheHighestThresholdReached) {
  base::Queue<int> queue(4);
  // Four of four is 100%, which passes both thresholds, yet just the 90% message may appear.
  // Waiting for it twice shows that it is repeated at the interval.
  for (int i = 0; i < 4; ++i) queue.Push(i);
  const auto gauge = QueueGauge::ForSnmpProcessor(queue, provider_, base::Millis(1), log_.Logger());
  ASSERT_TRUE(log_.WaitFor("snmp processor to output writer is 90% full.", 2));
  EXPECT_EQ(log_.Count("75%"), 0);
  // Three of four is 75%, so the lower message follows and the gauge reads 0.75.
  queue.Pop();
  EXPECT_TRUE(log_.WaitFor("is 75% full."));
  EXPECT_THAT(Page(), HasSubstr("snmp_processor_record_queue_util{application=\"talvenor\","
                                "instance_name=\"lab\"} 0.75\n"));
}

TEST_F(MetricsTest, AQueueGaugeTakesTheDefaultForAnIntervalThatIsNotPositive) {
  base::Queue<int> queue(4);
  // One warning for zero and one for the negative interval make the two that are counted below.
  for (const base::Duration interval : {base::Duration::zero(), -base::Millis(1)}) {
    const auto gauge = QueueGauge::ForSnmpProcessor(queue, provider_, interval, log_.Logger());
  }
  EXPECT_EQ(log_.Count(R"("msg":"queue size log interval is not positive, using the default",)"
                       R"("interval":20})"),
            2);
}

}  // namespace
}  // namespace marrowgate::metrics
