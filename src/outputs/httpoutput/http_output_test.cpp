/*
 * Runs the whole output against local HTTP stubs and judges it by the bodies that arrive, the
 * counters and the log. A test adjusts `options_`, calls Start, sends records and usually ends
 * with Finish, which shuts the output down. The strategy sends plain text, so expected bodies can
 * be written out by hand. Later tests cover dead, silent and faulty receivers, where records must
 * be held, delivered or reported.
 */
#include "outputs/httpoutput/http_output.h"

#include <set>

#include <gmock/gmock.h>

#include "base/text.h"
#include "testkit/http_stub.h"
#include "testkit/output_rig.h"
#include "testkit/wait.h"

namespace marrowgate::httpoutput {
namespace {

using namespace std::chrono_literals;
using jzdata::RecordType;
using testing::ElementsAre;
using testkit::HttpFault;
using testkit::HttpReply;
using testkit::HttpRequest;
using testkit::HttpStub;
using testkit::WaitFor;

// A record is sent as the text of its one field.
BatchStrategy TextStrategy(std::string path = "/") {
  return {[](jzdata::Record& record, base::Buffer& body) -> Result<> {
            const std::string_view text = *record.Fields.Find("text"_field)->AsText();
            // Appended before the check on purpose, so that a "bad" record leaves text behind
            // which the output has to discard.
            body.Append(text);
            if (text == "bad") return Fail("unfit");
            return {};
          },
          [path](std::string_view address, std::string_view body) {
            return httpclient::NewRequest("POST", httpclient::MakeURL(false, address, path), body);
          }};
}

HealthCheckManager GetIsOk() {
  return {[](std::string_view address) {
            // Probes are GET requests, which lets Bodies tell them from the POSTs that carry
            // records.
            return httpclient::NewRequest("GET", httpclient::MakeURL(false, address));
          },
          [](const Result<httpclient::Response>& response) -> Result<> {
            if (!response || !response->Successful()) return Fail("unwell");
            return {};
          }};
}

std::vector<std::string> Bodies(const HttpStub& stub) {
  std::vector<std::string> bodies;
  for (const HttpRequest& request : stub.Requests()) {
    if (request.Method == "POST") bodies.push_back(request.Body);
  }
  return bodies;
}

class HttpOutput : public testing::Test, protected testkit::OutputRig {
 protected:
  void Start(std::vector<std::string> addresses) {
    options_.Addresses = std::move(addresses);
    OutputRig::Start(NewHttpOutput(options_, Streams.Subscribe("test"), Metrics, Log.Logger()));
  }
  void Send(const std::string& text, RecordType type = RecordType::Flow) {
    OutputRig::Send(type, {{"text", text}});
  }

  // Nine bytes hold exactly "aaaa\nbbbb", and the hour keeps the deadline out of tests that do not
  // shorten it. Three retries make four attempts for a body that keeps failing.
  Options options_{
      .Name = "test",
      .Namespace = "default",
      .MaxBytes = 9,
      .FlushInterval = 1h,
      .Prefix = "\n",
      .Batches = NewDefaultBatchManager(jzdata::AllowedRecordTypes("flow,ifa_hop"), TextStrategy()),
      .Retry = std::make_shared<MaxAttemptsSameWaitIntervalStrategy>(3, 0ms),
      .Times = {.StartDelay = 0ms, .NoConnectionSleep = 1s, .HealthCheckSleep = 10ms}};
};

TEST_F(HttpOutput, FillsBodiesToTheLimitAndFlushesTheRestAtShutdown) {
  HttpStub stub;
  // Shutdown has to cut this delay short, or the test would take an hour.
  options_.Times.StartDelay = 1h;
  Start({" " + stub.Address() + " "});
  // "c" would bring the first body to 11 bytes, so it starts a new one. The 16-byte record exceeds
  // the limit and travels alone. The "bad" records come first and in between, to show that neither
  // their text nor a stray "\n" remains.
  for (const char* text : {"bad", "aaaa", "bad", "bbbb", "c", "longer than nine", "d"}) Send(text);
  Send("refused", RecordType::Trace);
  Send("hop", RecordType::IfaHop);
  Finish();
  EXPECT_THAT(Bodies(stub), ElementsAre("aaaa\nbbbb", "c", "longer than nine", "d\nhop"));
  EXPECT_EQ(Log.Count("error while preprocessing record: unfit"), 2);
  // The refused trace record counts as received too: seven texts, "refused" and "hop". Two fail
  // and one is not routed, which leaves six sent.
  EXPECT_EQ(Count("outputs_records_received_total"), 9);
  EXPECT_EQ(Count("outputs_records_errored_total"), 2);
  EXPECT_EQ(Count("outputs_records_sent_total"), 6);
  EXPECT_EQ(Count("outputs_bulk_requests_total"), 4);
  // Of the records sent, only "hop" is not a flow, so the label "path" stands for its type.
  EXPECT_THAT(metrics::Exposition(Metrics.Gather()),
              testing::ContainsRegex(R"(sent_total[^ ]*output="test",record_type="path"\} 1)"));
}

TEST_F(HttpOutput, KeepsBatchesApartAndSendsEachAtItsDeadline) {
  HttpStub stub;
  options_.FlushInterval = 20ms;
  options_.Suffix = ";";
  options_.Batches.BatchStrategies["logs"] = TextStrategy("/logs");
  options_.Batches.BatchRouter[size_t(RecordType::Log)] = "logs";
  // No strategy has this id, so the record is dropped with a log line and the other batches go on.
  options_.Batches.BatchRouter[size_t(RecordType::Metric)] = "lost";
  Start({stub.Address()});
  Send("m", RecordType::Metric);
  Send("f");
  Send("l", RecordType::Log);
  // Waiting before Finish proves that the deadline sent the bodies and not the shutdown.
  ASSERT_TRUE(stub.WaitForRequests(2));
  Finish();
  // A set, because the order in which the two batches are sent is not fixed.
  std::set<std::string> seen;
  for (const HttpRequest& request : stub.Requests())
    seen.insert(request.Target + " " + request.Body);
  EXPECT_THAT(seen, ElementsAre("/ f;", "/logs l;"));
  EXPECT_EQ(Log.Count("batch not found for batchId: lost"), 1);
}

TEST_F(HttpOutput, WithoutAHealthCheckEveryAddressKeepsItsTurn) {
  HttpStub good;
  HttpStub refusing([](const HttpRequest&) { return HttpReply{500}; });
  options_.MaxBytes = 1;
  // Blank entries are skipped, which leaves three addresses in rotation. Bodies 1 and 4 go to the
  // first, 2 and 5 to the second, and 3 to the last, where building the request already fails. A
  // failed body does not move on to another address.
  Start({good.Address(), " ", refusing.Address(), "169.254.169.254", ""});
  for (const char* text : {"1", "2", "3", "4", "5"}) Send(text);
  Finish();
  EXPECT_THAT(Bodies(good), ElementsAre("1", "4"));
  EXPECT_THAT(Bodies(refusing), ElementsAre("2", "2", "2", "2", "5", "5", "5", "5"));
  EXPECT_EQ(Log.Count("error while building request: url host is not allowed"), 1);
  EXPECT_EQ(Count("outputs_bulk_requests_errored_total"), 3);
}

TEST_F(HttpOutput, ADeadAddressCostsOneBodyAndIsUsedAgainWhenItIsBack) {
  HttpStub first;
  HttpStub second;
  options_.FlushInterval = 5ms;
  options_.ConnectionWorkers = 4;  // idle ones must not have picked an address already
  options_.HealthCheck = GetIsOk();
  Start({first.Address(), second.Address()});
  // Both addresses must have passed a probe before one is stopped, or the first would never have
  // been in use.
  ASSERT_TRUE(Log.WaitFor("healthcheck success", 2));
  double sent = 0;
  const auto sendOne = [&] {
    Send("x");
    ++sent;
    // Waits until the body is either sent or given up, so bodies go out one at a time and the
    // counts below are exact.
    return WaitFor([&] {
      return Count("outputs_bulk_requests_total") + Count("outputs_bulk_requests_errored_total") ==
             sent;
    });
  };
  first.Stop();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(sendOne());
  // One of the ten bodies meets the stopped address and is lost; that marks it dead, and the other
  // nine go to the second.
  EXPECT_EQ(Bodies(second).size(), 9u);
  EXPECT_EQ(Log.Count("connection marked as dead"), 1);

  first.Start();
  // Each poll sends another body, since the first address gets one only after a good probe and
  // when its turn comes.
  EXPECT_TRUE(WaitFor([&] { return sendOne() && !Bodies(first).empty(); }));
  EXPECT_EQ(second.Requests().size(), Bodies(second).size() + 1) << "the living are not probed";
}

TEST_F(HttpOutput, HoldsBodiesThroughShutdownUntilAnAddressIsAlive) {
  HttpStub silent([](const HttpRequest&) { return HttpReply{.Fault = HttpFault::Stall}; });
  HttpStub late;
  late.Stop();
  options_.HealthCheck = GetIsOk();
  options_.Times.RequestTimeout = 1h;
  Start({silent.Address(), late.Address()});
  // The record stays in an unfinished body, as neither the limit nor the deadline is reached,
  // until Finish flushes it.
  Send("held");
  std::jthread shutdown([&] { Finish(); });
  EXPECT_TRUE(Log.WaitFor("no alive connections available"));
  late.Start();
  // Finish must also break off the probe that still hangs at the silent address, whose timeout is
  // an hour.
  shutdown.join();
  EXPECT_THAT(Bodies(late), ElementsAre("held"));
}

TEST_F(HttpOutput, AStalledReceiverStopsTheQueueAndLosesNothing) {
  HttpStub stub([](const HttpRequest&) { return HttpReply{.Fault = HttpFault::Stall}; });
  options_.MaxBytes = 1;
  Start({stub.Address()});
  // The queue, a batch taken from it, the waiting bodies, one being sent and one being filled.
  constexpr size_t kHeld = 256 + jzdata::kRecordBatch + 16 + 2;
  size_t accepted = 0;
  // Pushes to the queue directly to see it refuse: a push that finds no room within 300 ms ends
  // the loop. The loop may accept one record more than kHeld, so that the check below can fail.
  while (accepted <= kHeld && Queue().Push(testkit::MakeRecord(RecordType::Flow, {{"text", "x"}}),
                                           base::Clock::now() + 300ms)) {
    ++accepted;
  }
  EXPECT_LE(accepted, kHeld);
  stub.Release();
  Finish();
  EXPECT_EQ(Bodies(stub).size(), accepted);
}

TEST_F(HttpOutput, WithoutAUsableCertificateSendsNothingAndCanStillBeDestroyed) {
  options_.Transport = {.TLSEnable = true, .TLSCACertFilepath = "/dev/null"};
  options_.MaxBytes = 1;
  // Destruction has to interrupt this sleep. Finish is not called, as it would wait for an address
  // that never comes alive.
  options_.Times.NoConnectionSleep = 1h;
  Start({"127.0.0.1:1"});
  // More one-record bodies than the 16 that may wait, so the batch worker can be blocked as well.
  for (int i = 0; i < 100; ++i) Send("x");
  EXPECT_TRUE(Log.WaitFor("no alive connections available"));
  EXPECT_EQ(Log.Count("error building transport: invalid cert.pem file"), 1);
  EXPECT_EQ(Log.Count("no http clients available"), 1);
}

TEST_F(HttpOutput, UnderFaultsEveryRecordArrivesOrIsInABodyThatWasReported) {
  constexpr int kRecords = 20000;
  std::set<std::string> arrived;  // bodies
  std::set<std::string> attempted;
  HttpStub stub([&, count = 0](const HttpRequest& request) mutable -> HttpReply {
    attempted.insert(request.Body);
    // Refused on every attempt, which guarantees some bodies that are given up. A number ending in
    // 777 matches only if another follows it in the body.
    if (base::Contains(request.Body, "777\n")) return {400};
    if (++count % 97 == 0) return {.Fault = HttpFault::Stall};
    if (count % 7 == 0) return {.Fault = HttpFault::Reset};
    if (count % 5 == 0) return {500};
    arrived.insert(request.Body);
    return {};
  });
  options_.MaxBytes = 500;
  options_.FlushInterval = 2ms;
  options_.BatchWorkers = options_.ConnectionWorkers = 3;
  options_.Times.RequestTimeout = 2s;
  Start({stub.Address()});
  for (int i = 0; i < kRecords; ++i) Send(std::to_string(i));
  Finish();
  stub.Stop();

  // Retries repeat the same body, which the set `attempted` holds once. A number found twice here
  // would therefore have been put into two different bodies.
  std::multiset<std::string_view> numbers;
  size_t delivered = 0;
  for (const std::string& body : attempted) {
    const auto lines = base::Split(body, '\n');
    numbers.insert(lines.begin(), lines.end());
    if (arrived.contains(body)) delivered += lines.size();
  }
  EXPECT_EQ(numbers.size(), size_t{kRecords});
  for (int i = 0; i < kRecords; ++i) ASSERT_EQ(numbers.count(std::to_string(i)), 1u) << i;
  // `arrived` is a subset of `attempted`, so the difference counts bodies that failed on all their
  // attempts.
  const int givenUp = attempted.size() - arrived.size();
  EXPECT_GT(givenUp, 0);
  EXPECT_EQ(Count("outputs_bulk_requests_errored_total"), givenUp);
  EXPECT_EQ(Log.Count("error while sending request: "), givenUp);
  EXPECT_EQ(Count("outputs_records_sent_total"), delivered);
}

}  // namespace
}  // namespace marrowgate::httpoutput
