/*
 * Runs the collector with its outputs switched on and checks what arrives at local HTTP stubs,
 * what it prints and how it exits. The shutdown test prints the records as well as sending them,
 * then uses Received to compare the uuids that came in at each stub with the printed ones. The
 * other tests cover a broker nobody runs and a setting that is refused.
 */
#include <csignal>
#include <set>

#include <gmock/gmock.h>

#include "base/json.h"
#include "base/text.h"
#include "testkit/collector.h"
#include "testkit/http_stub.h"
#include "testkit/ports.h"
#include "testkit/results.h"

namespace marrowgate {
namespace {

using testkit::Collector;
using testkit::HttpReply;
using testkit::HttpRequest;
using testkit::HttpStub;
using testkit::WithoutSnmp;

using Uuids = std::multiset<std::string>;

// Of the records in the bodies that were accepted. `envelope` is a JSON pointer to their fields.
Uuids Received(const HttpStub& stub, const std::string& envelope) {
  // A multiset keeps repeats, so a record delivered twice spoils the comparison just as a lost one
  // does.
  Uuids uuids;
  for (const HttpRequest& request : stub.Requests()) {
    if (request.Body.empty()) continue;
    for (const std::string_view line : base::Split(request.Body, '\n')) {
      const boost::json::value record = testkit::Must(base::ParseJson(line));
      // Dots do not separate steps in a JSON pointer: "/_raw/prometheus.metric.uuid" is one flat
      // key inside _raw.
      uuids.emplace(record.at_pointer(envelope + "/prometheus.metric.uuid").as_string());
    }
  }
  return uuids;
}

// Standard output is the witness of what went down the road.
TEST(Outputs, SigtermLosesNothingThatIsBufferedOrWaiting) {
  HttpStub generic;
  HttpStub cribl([](const HttpRequest&) { return HttpReply{.Fault = testkit::HttpFault::Stall}; });
  HttpStub splunk([](const HttpRequest&) {
    return HttpReply{200, R"({"text":"No data","code":5})"};
  });
  // The signal should find the outputs in different states. The generic one has a deadline far
  // beyond the test's length and still holds its batch, while the limit of one byte makes Cribl
  // send at once, to a stub that stalls.
  Collector collector(WithoutSnmp({
      {"JZ_METRICS_INTERVAL", "1"},
      {"JZ_OUTPUT_STDOUT_ENABLE", "true"},
      {"JZ_OUTPUT_STDOUT_FORMAT", "json"},
      {"JZ_OUTPUT_GENERIC_HTTP_ENABLE", "true"},
      {"JZ_OUTPUT_GENERIC_HTTP_ADDRESSES", generic.Address()},
      {"JZ_OUTPUT_GENERIC_HTTP_BATCH_DEADLINE", "600000"},
      {"JZ_OUTPUT_CRIBL_ENABLE", "true"},
      {"JZ_OUTPUT_CRIBL_ADDRESSES", cribl.Address()},
      {"JZ_OUTPUT_CRIBL_TOKEN", "sesame"},
      {"JZ_OUTPUT_CRIBL_TLS_ENABLE", "false"},
      {"JZ_OUTPUT_CRIBL_BATCH_MAX_BYTES", "1"},
      {"JZ_LAB_OUTPUT_SPLUNK_HEC_ENABLE", "true"},
      {"JZ_LAB_OUTPUT_SPLUNK_HEC_ADDRESSES", splunk.Address()},
      {"JZ_LAB_OUTPUT_SPLUNK_HEC_TOKEN", "sesame"},
      {"JZ_LAB_OUTPUT_SPLUNK_HEC_TLS_ENABLE", "false"},
  }));
  ASSERT_TRUE(cribl.WaitForRequests(1));
  collector.Signal(SIGTERM);
  ASSERT_TRUE(collector.WaitForOutput("gracefully shutting down"));
  // The stub answers only after the shutdown has been announced, so the drain has to wait for a
  // request under way.
  cribl.Release();
  EXPECT_EQ(collector.Wait(), 0);

  Uuids written;
  for (const boost::json::value& record : collector.Records()) {
    written.emplace(testkit::At(record, "prometheus.metric.uuid").as_string());
  }
  // Without a lower bound, four empty sets would pass as equal.
  EXPECT_GT(written.size(), 20u);
  EXPECT_EQ(Received(generic, ""), written);
  EXPECT_EQ(Received(cribl, "/_raw"), written);
  EXPECT_EQ(Received(splunk, "/event"), written);
  EXPECT_TRUE(base::Contains(collector.Stdout(), "completed processing remaining records"));
  EXPECT_FALSE(base::Contains(collector.Stdout(), "sesame"));
}

TEST(Outputs, SigtermEndsTheWaitForAnAbsentBroker) {
  // Nothing listens on the free port, so the producer is still trying when the signal comes; the
  // exit must be a normal one.
  Collector collector(WithoutSnmp({
      {"JZ_OUTPUT_KAFKA_ENABLE", "true"},
      {"JZ_OUTPUT_KAFKA_BROKERS", fmt::format("127.0.0.1:{}", testkit::FreePort())},
  }));
  ASSERT_TRUE(collector.WaitForOutput("kafka/cannot-initialize-producer"));
  EXPECT_EQ(collector.Terminate(), 0);
  EXPECT_EQ(collector.Stderr(), "");
}

TEST(Outputs, ANegativeDeadlineIsRefused) {
  Collector collector(WithoutSnmp({{"JZ_OUTPUT_GENERIC_HTTP_ENABLE", "true"},
                                   {"JZ_OUTPUT_GENERIC_HTTP_BATCH_DEADLINE", "-1"}}));
  EXPECT_EQ(collector.Wait(), 1);
  EXPECT_THAT(collector.Stderr(),
              testing::HasSubstr("JZ_OUTPUT_GENERIC_HTTP_BATCH_DEADLINE failed validation"));
}

}  // namespace
}  // namespace marrowgate
