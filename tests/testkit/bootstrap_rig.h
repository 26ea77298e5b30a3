#pragma once

#include <future>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include <gmock/gmock.h>

#include "outputs/search/bootstrap.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"
#include "testkit/search_cluster.h"

namespace marrowgate::testkit {

/// The bootstrap of one engine's SNMP templates against an empty cluster, with short pauses. Its
/// user links that engine's output.
struct BootstrapRig {
  static constexpr std::string_view kEmptyComponent = R"({"template":{"mappings":{}}})";

  BootstrapRig(SearchEngine engine, const search::Profile& profile)
      : Engine(profile), Fake(engine, "*") {
    const base::AppType input = base::AppType::Snmp;
    Params.IndexTemplates = templates::MakeIndexTemplates(jzdata::AllowedRecordTypes(), {&input, 1},
                                                          {.Lifecycle = Engine.Lifecycle});
    Params.ComponentTemplates =
        Must(templates::GenerateComponentTemplates(Params.IndexTemplates, kEmptyComponent));
  }
  ~BootstrapRig() { Stop.request_stop(); }

  /// Gives the reply to every call that matches, such as "PUT /_ilm/*".
  void Answer(std::string call, HttpReply reply) {
    Fake.Intercept([=](const HttpRequest& request) {
      return Matches(call, request.Method + " " + request.Target) ? std::optional(reply)
                                                                  : std::nullopt;
    });
  }

  void Start() {
    Outcome = std::async(std::launch::async, [this] {
      return ErrorOf(search::RunBootstrap(Engine, {{Fake.Server().Address()}}, Params,
                                          Stop.get_token(), Log.Logger()));
    });
  }

  const search::Profile& Engine;
  SearchCluster Fake;
  search::BootstrapParams Params{
      true, false,
      "p",  {},
      {},   {std::chrono::milliseconds(10), std::chrono::milliseconds(5), std::chrono::minutes(1)}};
  CapturedLog Log;
  std::stop_source Stop;
  std::future<std::string> Outcome;
};

inline const HttpReply kUnavailable{503, "{}"};
inline const HttpReply kRefused{200, R"({"error":[1]})"};  ///< a well-formed answer that says no

/// A call that fails until it is let through, and what the log says of it.
struct BootstrapFault {
  std::string Call;
  HttpReply Reply;
  std::string Reason;
};

/// Each fault is logged, and once it passes the bootstrap finishes as on a healthy cluster.
inline void ExpectBootstrapOutlives(SearchEngine engine, const search::Profile& profile,
                                    std::span<const BootstrapFault> faults) {
  for (const auto& [call, reply, reason] : faults) {
    BootstrapRig rig(engine, profile);
    rig.Answer(call, reply);
    rig.Start();
    ASSERT_TRUE(rig.Log.WaitFor(reason, 2)) << reason << "\n" << rig.Log.Text().substr(0, 4000);
    rig.Fake.Intercept({});
    EXPECT_EQ(rig.Outcome.get(), "no error");
    EXPECT_EQ(rig.Fake.Snapshot().WriteIndices.size(), 2U);
    EXPECT_THAT(rig.Fake.Snapshot().Problems, testing::IsEmpty());
  }
}

}  // namespace marrowgate::testkit
