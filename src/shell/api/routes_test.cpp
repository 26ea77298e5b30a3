/*
 * Drives the HTTP API from outside with curl, against a server on the loopback address, and
 * compares body and status. The fixture owns the queues that the handlers push into, so a test can
 * play the consumer, or leave it out and see requests time out. Serve has to run before Post,
 * because it chooses the port and the input timeout.
 */
#include "shell/api/routes.h"

#include <thread>

#include <gtest/gtest.h>

#include "testkit/child_process.h"
#include "testkit/ports.h"
#include "testkit/results.h"

namespace marrowgate::api {
namespace {

using namespace std::chrono_literals;

class RoutesTest : public testing::Test {
 protected:
  void Serve(base::Duration inputTimeout) {
    conf_.IP = "::1";
    conf_.Port = testkit::FreePort();
    server_ = testkit::Must(RunHTTPServer(
        conf_,
        {base::AppName::Talvenor, {}, ready_, metrics_, apply_, signals_, {}, inputTimeout}));
  }

  // "<body> <status>"
  std::string Post(std::string_view path, std::string body = "",
                   std::string type = "application/json") const {
    // -w adds a space and the status after the body. -g stops curl from expanding brackets in the
    // URL, and an IPv6 host such as ::1 is written in brackets. A body starting with @ would be
    // read as a file name.
    return testkit::RunCommand({"curl", "-sSg", "-w", " %{http_code}", "-H",
                                "Content-Type: " + type, "--data-binary", body, conf_.Url(path)});
  }

  Conf conf_ = conf::Defaults<Conf>();
  std::atomic<bool> ready_ = false;
  metrics::Provider metrics_{"talvenor", "default"};
  snmptype::ApplyDefinitionsQueue apply_{0};
  snmptype::ControlSignalQueue signals_{2};
  // Declared last, so it is destroyed first, while the queues and metrics handed to it still
  // exist.
  std::unique_ptr<httpserver::Server> server_;
};

TEST_F(RoutesTest, RediscoverReadsOneDeviceAndGivesUpOnAFullQueue) {
  Serve(50ms);
  constexpr std::string_view kPath = "/api/v1/snmp/rediscover-device";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"IP":"10.0.0.1","port":161} trailing)", "device rediscovery initiated 200"},
      {R"({"ip":null})", "device rediscovery initiated 200"},
      {R"({"port":70000})", "Bad Request. Wrong Type provided for field port 400"},
      {R"({"port":161.0})", "Bad Request. Wrong Type provided for field port 400"},
      {R"({"ip":1})", "Bad Request. Wrong Type provided for field ip 400"},
      {R"({"host":1})", R"(Bad Request. json: unknown field "host" 400)"},
      {"", "Bad Request. EOF 400"},
      {"{}", "timeout 408"},
  };
  // The order counts: the first two bodies fill the two places of signals_, the next five fail
  // before the push, and the valid {} then waits 50ms in vain.
  for (const auto& [body, answer] : cases) EXPECT_EQ(Post(kPath, body), answer);
  EXPECT_EQ(Post(kPath, "{}", "application/json; charset=utf-8"),
            "Content-Type header is not application/json 415");
  EXPECT_EQ(signals_.Pop(), (snmptype::ControlSignal{
                                {"10.0.0.1", 161}, snmptype::ControlSignalType::DeviceRediscover}));
}

TEST_F(RoutesTest, ALateAnswerIsNotTakenForTheNextRequest) {
  Serve(2s);
  const std::jthread input([&](std::stop_token stop) {
    auto first = apply_.Pop(stop);
    auto second = apply_.Pop(stop);
    if (!second) return;
    // The first request has already had its 408 by now, so this answer must reach nobody.
    first->Answer.set_value({});
    // A failure carries its text back in the body, which shows what Force was in both requests.
    second->Answer.set_value(Fail("forced {} then {}", first->Force, second->Force));
  });
  EXPECT_EQ(Post("/api/v1/snmp/apply-definitions?force_rediscovery=TRUE"), "timeout 408");
  EXPECT_EQ(Post("/api/v1/snmp/apply-definitions?force_rediscovery=true"),
            "forced false then true 400");
}

TEST_F(RoutesTest, ABundleRequestIsChecked) {
  Serve(1s);
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"?interval=x&times=y", "{}",
       "An error occurred: failed to parse query parameter 'interval' "},
      {"", "", "error handling body: An error occurred: failed to parse JSON: "},
      {"", R"({"logDirPath":1})", "error handling body: "},
      {"", R"({"miscArtifactPaths":["/etc/passwd"]})",
       "An error occurred: without basic authentication"},
      {"", R"({"configdirpath":"/etc/marrowgate/../ssl"})",
       "An error occurred: without basic authentication"},
  };
  for (const auto& [query, body, start] : cases) {
    const std::string answer = Post("/support-bundle" + query, body);
    // Only the start and the end are compared, so the wording between them is left open.
    EXPECT_TRUE(answer.starts_with(start) && answer.ends_with("Code: 400\n 400")) << answer;
  }
}

}  // namespace
}  // namespace marrowgate::api
