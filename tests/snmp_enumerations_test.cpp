// The protocol names and addresses that a poll reaches, from the agent's answers to the record.
#include <gmock/gmock.h>

#include "base/json.h"
#include "testkit/collector.h"
#include "testkit/results.h"
#include "testkit/snmp_files.h"
#include "testkit/snmpd.h"

namespace marrowgate {
namespace {

using boost::json::value;
using testkit::At;
using testkit::Collector;
using testkit::Must;

// Polls one agent under three keep-IDs settings and checks how integer codes and addresses come
// out in the records. The overrides make the agent answer for index 5, and kObject turns its
// columns 2 to 7 into attributes a to f. The fixture writes the definitions for the agent's port;
// the test then starts a collector and waits for one record of that row and one of the agent's
// address table.
constexpr std::string_view kRow = R"(
override .1.3.6.1.3.9.2.5 integer 6
override .1.3.6.1.3.9.3.5 integer 200
override .1.3.6.1.3.9.4.5 octet_str tcp
override .1.3.6.1.3.9.5.5 integer 0
override .1.3.6.1.3.9.6.5 integer 6
override .1.3.6.1.3.9.7.5 integer 1
)";

// Column 1 of peerEntry has no override above, so the index 5 has to come from the end of the
// other columns' OIDs. In ipAddrEntry the index and attribute a share an OID, so one address is
// read both as key and as value.
constexpr std::string_view kObject = R"(
"X-MIB::peerEntry":
  mib: X-MIB
  object: peerEntry
  type: t
  index: [{type: Integer, oid: .1.3.6.1.3.9.1, name: peer.index, syntax: Integer32}]
  discovery_attribute: a
  attributes:
    a: {oid: .1.3.6.1.3.9.2, name: l4.proto, syntax: IanaL4Proto}
    b: {oid: .1.3.6.1.3.9.3, name: other.proto, syntax: IanaL4Proto}
    c: {oid: .1.3.6.1.3.9.4, name: text.proto, syntax: IanaL4Proto}
    d: {oid: .1.3.6.1.3.9.5, name: zero.proto, syntax: IanaL4ProtoNotZero}
    e: {oid: .1.3.6.1.3.9.6, name: set.proto, syntax: IanaL4ProtoNotZero}
    f: {oid: .1.3.6.1.3.9.7, name: bgp.safi, syntax: IanaSafi}

"IP-MIB::ipAddrEntry":
  mib: IP-MIB
  object: ipAddrEntry
  type: t
  index: [{type: IpAddress, oid: .1.3.6.1.2.1.4.20.1.1, name: netif.ip.addr, syntax: ip_address}]
  discovery_attribute: a
  attributes:
    a: {oid: .1.3.6.1.2.1.4.20.1.1, name: peer, syntax: ip_address}
)";

bool IsObject(const value& record, const char* name) {
  return At(record, "snmp.object.name") == name;
}

value Json(std::string_view text) { return Must(base::ParseJson(text)); }

class SnmpEnumerations : public testing::TestWithParam<const char*> {
 protected:
  SnmpEnumerations() {
    files_.PollEverySecond(agent_.Port(), R"("X-MIB::peerEntry", "IP-MIB::ipAddrEntry")", kObject);
  }

  testkit::Snmpd agent_{std::string(kRow)};
  testkit::SnmpFiles files_{testkit::SnmpFiles::kEmpty};
};

TEST_P(SnmpEnumerations, NameIntegersAndAddressesUnderEveryKeepRule) {
  const std::string keep = GetParam();
  Collector collector(files_.Settings(
      {{"JZ_INPUT_SNMP_PERSIST_ENABLE", "false"}, {"JZ_PROCESSOR_TRANSLATE_KEEP_IDS", keep}}));
  const value row = collector.WaitForRecord(
      [](const value& record) { return IsObject(record, "X-MIB::peerEntry"); });

  // The protocol keeps its number whatever the rule; other codes keep theirs under "all" alone.
  EXPECT_EQ(At(row, "l4.proto"), Json(R"({"id": 6, "name": "TCP"})"));
  // 200 has no name, so the number goes into the text; the id is not compared here.
  EXPECT_EQ(At(row, "other.proto.name"), "unknown (200)");
  // Column 4 answers with the text tcp where the syntax expects an integer, and no name results.
  EXPECT_TRUE(At(row, "text.proto.name").is_null());
  // Zero under the NotZero syntax leaves no object behind, while 6 under the same syntax is named
  // below.
  EXPECT_TRUE(At(row, "zero").is_null());
  EXPECT_EQ(At(row, "set.proto"), Json(R"({"id": 6, "name": "TCP"})"));
  EXPECT_EQ(At(row, "bgp.safi"), keep == "all" ? Json(R"({"id": 1, "name": "NLRI Unicast"})")
                                               : Json(R"({"name": "NLRI Unicast"})"));

  // The agent's own address table holds the loopback address as an IpAddress.
  const value address = collector.WaitForRecord([](const value& record) {
    // The agent may list further addresses, so the object name alone would not settle which record
    // is meant.
    return IsObject(record, "IP-MIB::ipAddrEntry") &&
           At(record, "snmp.object.index") == "127.0.0.1";
  });
  EXPECT_EQ(At(address, "peer.ip.addr"), "127.0.0.1");
  EXPECT_EQ(At(address, "ip.version"), Json(R"({"ver": 4, "name": "IPv4"})"));
  EXPECT_EQ(At(address, "system.ip.addr"), "127.0.0.1");
  EXPECT_EQ(collector.Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(KeepIds, SnmpEnumerations, testing::Values("none", "default", "all"));

}  // namespace
}  // namespace marrowgate
