/*
 * Runs Load against a local SNMP agent and checks what the cache answers afterwards. Qos and
 * Object write the agent's configuration, and LoadFrom starts an agent with it and drives one load
 * to its end. A single cache passes through a good, a failing and an empty load, so the order of
 * the expectations matters.
 */
#include "snmp/ciscoqoscache/load.h"

#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "testkit/results.h"
#include "testkit/snmpd.h"

namespace marrowgate::ciscoqoscache {
namespace {

// Serves only as the cache's key; the client connects to the port that the agent reports.
const snmptype::DeviceID kDevice = {"127.0.0.1", 161};

std::string Qos(std::string_view suffixAndValue) {
  return fmt::format("override .1.3.6.1.4.1.9.9.166.1.{}\n", suffixAndValue);
}

/// A row of cbQosObjectsEntry under the policy 16.
std::string Object(int index, int config, int type, int parent) {
  // The value types match the kinds in kObjectColumns, since Load passes over values of another
  // kind.
  return Qos(fmt::format("5.1.1.2.16.{} uinteger {}", index, config)) +
         Qos(fmt::format("5.1.1.3.16.{} integer {}", index, type)) +
         Qos(fmt::format("5.1.1.4.16.{} uinteger {}", index, parent));
}

Result<> LoadFrom(const std::string& agentConfig, CiscoQosCache& cache) {
  const testkit::Snmpd agent(agentConfig);
  boost::asio::io_context loop;
  snmpclient::Transport transport(loop);
  snmpclient::Client client(transport, {.Target = "127.0.0.1",
                                        .Port = agent.Port(),
                                        .Community = "public",
                                        .Version = snmp::Version::V2c,
                                        .Timeout = std::chrono::seconds(20)});
  testkit::Must(client.Connect());
  // Remains the outcome if the coroutine throws.
  Result<> outcome = Fail("never finished");
  boost::asio::co_spawn(loop, Load(cache, kDevice, client),
                        [&](std::exception_ptr thrown, Result<> loaded) {
                          if (!thrown) outcome = std::move(loaded);
                          // Closed on failure too, so that the transport leaves no work that would
                          // keep the loop running.
                          transport.Close();
                        });
  loop.run();
  return outcome;
}

TEST(CiscoQosCache, ObjectsInheritTheNamesOfTheirParentsUntilTheNextGoodLoad) {
  CiscoQosCache cache;
  const auto details = [&](int64_t object) { return cache.FetchQosDetails({kDevice, 16, object}); };
  // Objects 3 and 4 lie in class 2, which lies in policy map 1, itself nested in policy map 9.
  // Objects 5 and 6 are each other's parents. Type 7 has no names.
  testkit::Must(LoadFrom(
      Qos("1.1.1.4.16 integer 1") + Qos("1.1.1.4.17 integer 99999") +
          Qos("6.1.1.1.100 octet_str wan-out") + Qos("6.1.1.1.101 octet_str outer") +
          Qos("7.1.1.1.200 octet_str voice") + Qos("8.1.1.1.300 octet_str match-dscp-ef") +
          Object(1, 100, 1, 9) + Object(9, 101, 1, 0) + Object(2, 200, 2, 1) +
          Object(3, 300, 3, 2) + Object(4, 400, 7, 2) + Object(5, 200, 2, 6) + Object(6, 400, 7, 5),
      cache));
  // The climb goes 3, 2, 1 and stops there; going on to 9 would give "outer".
  EXPECT_EQ(details(3), (QosDetails{"wan-out", "voice", "match-dscp-ef"}));
  EXPECT_EQ(details(4), (QosDetails{"wan-out", "voice", ""}));
  EXPECT_EQ(details(6), (QosDetails{"", "voice", ""}));  // its parents form a loop
  EXPECT_EQ(details(7), std::nullopt);
  EXPECT_EQ(cache.FetchIfName({kDevice, 16}), "lo");
  // Policy 17 points to interface 99999, which the agent does not have.
  EXPECT_EQ(cache.FetchIfName({kDevice, 17}), "");

  // The index has three numbers where a policy and an object are expected.
  EXPECT_EQ(testkit::ErrorOf(LoadFrom(Qos("5.1.1.3.16.1.2 integer 1"), cache)),
            "failed to build QoS mapping: failed to build QoS details: failed to walk: "
            "invalid index: .16.1.2");
  // The failed load has left the former entries in place.
  EXPECT_NE(details(3), std::nullopt);

  testkit::Must(LoadFrom("", cache));
  EXPECT_EQ(details(3), std::nullopt);
  EXPECT_EQ(cache.FetchIfName({kDevice, 16}), "");
}

}  // namespace
}  // namespace marrowgate::ciscoqoscache
