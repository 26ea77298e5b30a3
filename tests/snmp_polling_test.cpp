// Polling as an operator meets it: through the API, across a kill, and with many devices.
#include <csignal>

#include <gmock/gmock.h>

#include "base/files.h"
#include "base/ip_address.h"
#include "base/text.h"
#include "testkit/collector.h"
#include "testkit/fleet.h"
#include "testkit/snmp_lab.h"
#include "testkit/snmpd.h"
#include "testkit/wait.h"

namespace marrowgate {
namespace {

using boost::json::value;
using testing::HasSubstr;
using namespace testkit;

// Runs the collector as a separate process and drives it with signals, HTTP posts and rewritten
// device files, then judges it by its records, output, metrics and exit code. The lab's directory
// outlives the collectors started on it, so a later start meets the state an earlier one left.
// Entity makes the filter that picks a record to wait for; it keeps the bare pointer, so the text
// must outlive the filter, as a literal does.
auto Entity(const char* entity) {
  return [entity](const value& record) { return At(record, "snmp.object.entity") == entity; };
}

// The body of the answer, a blank and its status.
std::string Post(const Collector& collector, const std::string& route,
                 const std::string& body = "") {
  // The -d option makes curl send a POST even when the body is empty, as it is for
  // apply-definitions.
  return Curl(collector, "/api/v1/snmp/" + route,
              {"-w", " %{http_code}", "-H", "Content-Type: application/json", "-d", body});
}

bool Schedules(const Collector& collector, int devices) {
  // The newline closes the number: without it, a wait for 1 device would also accept 1100. The \S*
  // passes over any labels after the metric's name.
  const auto shown = testing::Matches(
      testing::ContainsRegex(fmt::format("snmp_input_devices_scheduled_total\\S* {}\n", devices)));
  return WaitFor([&] { return shown(Curl(collector, "/metrics")); });
}

TEST(SnmpPolling, ResumesAfterAKillAndFollowsTheApi) {
  const Snmpd agent;
  const SnmpLab lab;
  lab.SetDevices(SnmpLab::Device(agent.Port()));
  {
    Collector first(lab.Settings());
    EXPECT_EQ(At(first.WaitForRecord(Entity("127.0.0.1_SNMPv2-MIB::system.0")), "system.name"),
              "switch");
    // A killed process cannot save anything on its way out, so the schedule must be on disk before
    // the signal. Until the file can be read, value_or supplies an empty text and the wait goes
    // on.
    ASSERT_TRUE(WaitFor([&] {
      return base::Contains(base::ReadFile(lab.Path("state/schedule-store.gob")).value_or(""),
                            "ifEntry");
    }));
    first.Signal(SIGKILL);
    first.Wait();
  }

  Collector collector(lab.Settings());
  collector.WaitForRecord(Entity("127.0.0.1_IF-MIB::ifEntry.1"));
  // The wait for an interface record comes first; it shows that polling has resumed, so the
  // missing discovery line means the stored schedule was used.
  EXPECT_THAT(collector.Stdout(), testing::Not(HasSubstr("started discovery for device")));

  EXPECT_THAT(Post(collector, "rediscover-device",
                   fmt::format(R"({{"ip": "127.0.0.1", "port": {}}})", agent.Port())),
              testing::EndsWith(" 200"));
  EXPECT_TRUE(collector.WaitForOutput("completed discovery for device"));

  lab.SetDevices(SnmpLab::Device(agent.Port()) + "twin: {ip: 127.0.0.1}");
  EXPECT_THAT(Post(collector, "apply-definitions"),
              testing::AllOf(HasSubstr("failed reading definition files: failed to validate SNMP "
                                       "definitions: failed to validate devices: found 1 device "
                                       "definition errors:"),
                             testing::EndsWith(" 400")));
  // The rejected definitions must leave the device that was already scheduled in place.
  EXPECT_TRUE(Schedules(collector, 1));

  lab.SetDevices("");
  EXPECT_THAT(Post(collector, "apply-definitions"), HasSubstr("applied definitions"));
  EXPECT_TRUE(Schedules(collector, 0));
  EXPECT_EQ(collector.Terminate(), 0);
}

TEST(SnmpPolling, MoreDevicesThanAnyQueueHoldsStartAndLeave) {
  if (!Fleet::Available()) GTEST_SKIP() << "the device simulator is not here";
  const Fleet fleet({"--interfaces", "2", "--dead-every", "10"});
  const SnmpLab lab;
  std::string devices;
  int alive = 0;
  // Numbers run upward from 127.1.0.1. Those divisible by ten get a definition but are not
  // counted, in step with --dead-every 10, so the loop ends with 1100 live devices and 123 dead
  // ones.
  for (uint32_t number = 0x7f01'0001; alive < 1100; ++number) {
    devices += SnmpLab::Device(fleet.Port(), "timeout: 60000, poll_interval: 3600",
                               base::IPAddress::FromNumber(number, 4).String());
    alive += number % 10 != 0;
  }
  lab.SetDevices(devices);
  lab.Write("defaults/object_types.yml", "netif: {poll_interval: 3600}");
  // The second run starts on the state that the first one left for the same devices.
  for (int run = 0; run < 2; ++run) {
    Collector collector(lab.Settings());
    ASSERT_TRUE(collector.WaitForOutput("[call-home]: disabled"));
    EXPECT_TRUE(Schedules(collector, alive));
    EXPECT_EQ(collector.Terminate(), 0);
  }

  // One device replaces the whole fleet, so schedules stored by the earlier runs must not return.
  lab.SetDevices(SnmpLab::Device(fleet.Port()));
  Collector collector(lab.Settings());
  collector.WaitForRecord(Entity("127.0.0.1_SNMPv2-MIB::system.0"));
  EXPECT_TRUE(Schedules(collector, 1));
}

TEST(SnmpPolling, BadDefinitionsStopTheStart) {
  const SnmpLab lab;
  lab.SetDevices("nameless: {ip: nowhere}");
  Collector collector(lab.Settings());
  // No signal is sent: the process has to end by itself, with status 1.
  EXPECT_EQ(collector.Wait(), 1);
  EXPECT_THAT(collector.Stdout(),
              testing::ContainsRegex("failed to initialize snmp input.*failed reading "
                                     "definitions: .*nameless"));
}

}  // namespace
}  // namespace marrowgate
