/*
 * Feeds a series of polls of one instance to a single cache and checks which OID, if any, fires at
 * each.
 */
#include "inputs/snmpinput/poller/rediscovery_cache.h"

#include <gtest/gtest.h>

#include "testkit/results.h"

namespace marrowgate::poller {
namespace {

using jzdata::Value;
using snmp::OID;
using enum snmptype::RediscoveryMethodType;

TEST(DeviceRediscoveryCacheTest, ComparesEveryTrackedValueWhole) {
  auto object = std::make_shared<snmptype::PolledObject>();
  object->Attributes = {{OID::Literal(".1.3.1"), {}, OnReset},
                        {OID::Literal(".1.3.2"), {}, OnChange},
                        {OID::Literal(".1.3.3"), {}, OnReset}};
  const auto polled = testkit::Must(snmptype::OIDInventory::Make(object, ".0"));

  // The rows build on each other. The counter first goes from 0xfffffff0 to 0x100000005, a rise
  // that would look like a fall to 5 if only 32 bits were compared. The row of empty values must
  // leave the cache alone: the 7 after it still fires against the stored 9.
  const struct {
    Value Counter, Text, NoNumber;
    std::string Fires;
  } kPolls[] = {
      {0xffff'fff0U, "a", "z", ""},           {0x1'0000'0005U, "a", "y", ""},
      {0x1'0000'0009U, "b", "x", ".1.3.2.0"}, {{}, {}, {}, ""},
      {0x1'0000'0007U, "a", "x", ".1.3.1.0"},  // stored although another binding fired
      {0x1'0000'0008U, "a", "x", ".1.3.1.0"},  // calls again
  };
  DeviceRediscoveryCache cache;
  snmp::VarBinds answer;
  for (const auto& poll : kPolls) {
    const snmp::OIDs oids = polled->OIDs().ToOIDs();
    answer = {{poll.Counter, oids[0]}, {poll.Text, oids[1]}, {poll.NoNumber, oids[2]}};
    const snmp::VarBind* const fired = cache.Observe(*polled, answer);
    EXPECT_EQ(fired ? fired->OID.String() : "", poll.Fires) << "poll " << &poll - kPolls;
  }
  cache.Clear();
  // The last answer fired just before, but after the clearing it is a first sight again.
  EXPECT_EQ(cache.Observe(*polled, answer), nullptr);
}

}  // namespace
}  // namespace marrowgate::poller
