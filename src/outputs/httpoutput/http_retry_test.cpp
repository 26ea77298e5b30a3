/*
 * Checks the retry loop together with both strategies against a stub that answers from a script.
 * Exchange ties log, stub and HTTPRetry together and returns the final outcome as text, keeping
 * the history for closer checks. The tests cover the number of attempts, the recorded pauses and
 * the limits on reporting bulk errors.
 */
#include "outputs/httpoutput/http_retry.h"

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"

namespace marrowgate::httpoutput {
namespace {

using namespace std::chrono_literals;
using testing::StartsWith;
using testkit::HttpFault;
using testkit::HttpReply;

// Answers from a script, whose last reply repeats.
struct Exchange {
  Exchange(const RetryStrategy& strategy, std::vector<HttpReply> script)
      : Stub([script, next = size_t{0}](const auto&) mutable {
          // With two replies the calls get the first, the second, the second and so on. The
          // position carries over from one Do to the next, and the script must not be empty.
          return script[std::min(next++, script.size() - 1)];
        }),
        Retry(strategy, Log.Logger()) {}

  std::string Do(base::Duration timeout = {}) {
    const auto request = testkit::Must(httpclient::NewRequest("POST", Stub.Url(), "body"));
    const Result<Response> response = Retry.Do(httpclient::Client({.Timeout = timeout}), request);
    // An answer that breaks off yields no history, so `History` keeps its earlier value.
    if (!response) return testkit::ErrorOf(response);
    History = *response;
    return testkit::ErrorOf(History.FinalErr());
  }

  testkit::CapturedLog Log;
  testkit::HttpStub Stub;
  HTTPRetry Retry;
  Response History;
};

TEST(Retry, MakesAsManyAttemptsAsTheStrategySays) {
  // The two strategies count differently: 3 here means three retries after the first attempt, so
  // four in all, while 3 in the configurable ones is the total.
  const MaxAttemptsSameWaitIntervalStrategy fixed(3, 1ms);
  const ConfigurableRetryStrategy on({true, true, 1ms, 3});
  // The hour shows that this strategy retries without a pause: its refused case makes three
  // attempts and would hang if it waited.
  const ConfigurableRetryStrategy notOnTimeout({true, false, 1h, 3});
  const ConfigurableRetryStrategy off({false, true, 1ms, 3});
  const HttpReply refusal{500, "no"};
  const HttpReply silence{.Fault = HttpFault::Stall};
  const struct {
    const RetryStrategy& Strategy;
    std::vector<HttpReply> Script;
    int Attempts;
    std::string Outcome;
  } cases[] = {
      {fixed, {{204}}, 1, "no error"},
      {fixed, {{400}, {200}}, 2, "no error"},
      {fixed, {refusal}, 4, "status code 500 is not between 200 and 299: no"},
      {fixed, {{.Fault = HttpFault::Reset}}, 4, "check response failure: POST"},
      {fixed, {{.Fault = HttpFault::CutBody}}, 1, "error extracting response body: "},
      {on,
       {refusal},
       3,
       "error from checking status code: unsuccessful http response status code 500; no"},
      {on, {silence}, 3, "error while performing request: "},
      {notOnTimeout, {silence}, 1, "error while performing request: "},
      {notOnTimeout, {refusal}, 3, "error from checking status code"},
      {off, {refusal}, 1, "error from checking status code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Exchange exchange(c.Strategy, c.Script);
    // Only a stalled reply needs the short timeout, which turns silence into an error.
    EXPECT_THAT(exchange.Do(c.Script[0].Fault == HttpFault::Stall ? 20ms : 0ms),
                StartsWith(c.Outcome));
    EXPECT_EQ(exchange.Log.Count("retrying request"), c.Attempts - 1);
    for (const auto& request : exchange.Stub.Requests()) EXPECT_EQ(request.Body, "body");
  }
}

TEST(Retry, RecordsEachAttemptAndEachPause) {
  const ConfigurableRetryStrategy growing({true, true, 1ms, 5});
  Exchange exchange(growing, {{.Fault = HttpFault::Reset}, {503}, {200}});
  EXPECT_EQ(exchange.Do(), "no error");
  const Response& history = exchange.History;
  ASSERT_EQ(history.TotalAttempts(), 3);
  // The reset left no answer, while the 503 below is kept although its verdict is a failure.
  EXPECT_FALSE(history.HTTPResponses[0]);
  EXPECT_EQ(history.HTTPResponses[1].value().Status, 503);
  EXPECT_FALSE(history.HTTPResponseErrs[1]);
  // Three attempts have two pauses between them, and the pause grows by the backoff each time.
  EXPECT_THAT(history.WaitTimes, testing::ElementsAre(1ms, 2ms));
}

TEST(Retry, ReportsFiveFailedBulkItemsOnceAMinute) {
  // A null "error" counts as none, so this item must not be reported.
  std::string items = R"({"index":{"_id":"fine","error":null}})";
  for (int i = 0; i < 7; ++i) {
    items +=
        fmt::format(R"(,{{"{}":{{"error":{{"reason":"bad{}"}}}}}})", i % 2 ? "index" : "create", i);
  }
  const std::string answer = R"("errors":true,"items":[)" + items + "]}";
  const MaxAttemptsSameWaitIntervalStrategy fixed(3, 1ms);
  // In the first reply the marker starts at offset 29 and ends past the 40 bytes searched. In the
  // second it starts at offset 1.
  Exchange exchange(fixed, {{200, "{" + std::string(27, ' ') + " " + answer}, {200, "{" + answer}});
  EXPECT_EQ(exchange.Do(), "no error");
  EXPECT_EQ(exchange.Log.Count("reported errors"), 0) << "the marker ends at byte 42";
  // Both answers carry the marker, but the second falls within the same minute. The earlier,
  // unnoticed answer did not use up the minute.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(exchange.Do(), "no error");
  EXPECT_EQ(exchange.Log.Count("reported errors"), 1);
  // Seven items failed and five are listed. The backslash is there because the items are JSON
  // inside a logged string.
  EXPECT_EQ(exchange.Log.Count(R"(\"bad)"), 5);
  EXPECT_EQ(exchange.Log.Count("fine"), 0);

  // A new Exchange has its own HTTPRetry, so the minute used above does not silence it.
  Exchange garbled(fixed, {{200, R"({"errors":true,)"}});
  EXPECT_EQ(garbled.Do(), "no error");
  EXPECT_EQ(garbled.Log.Count("Could not parse response body"), 1);
}

}  // namespace
}  // namespace marrowgate::httpoutput
