// From an agent's answers to the records on standard output.
#include <gmock/gmock.h>

#include "base/clock.h"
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

// The agent's own interfaces would vary with the machine, so the row lies elsewhere.
constexpr std::string_view kRow = R"(
override .1.3.6.1.3.7.2.5 octet_str eth0
override .1.3.6.1.3.7.5.5 uinteger 16000
override .1.3.6.1.3.7.8.5 integer 1
override .1.3.6.1.3.7.10.5 counter 1000
override .1.3.6.1.3.7.16.5 counter 500
override .1.3.6.1.3.7.20.5 integer 55
override .1.3.6.1.3.7.21.5 integer 12345
override .1.3.6.1.3.7.22.5 octet_str 0x07E8010F0C2238052B0500
)";

// Each attribute reads one column of the row above, such as b from column 5. Column 1 is not
// served, so the index 5 comes from the end of the OIDs.
constexpr std::string_view kObject = R"(
"IF-MIB::ifEntry":
  mib: IF-MIB
  object: ifEntry
  type: t
  index: [{type: Integer, oid: .1.3.6.1.3.7.1, name: netif, syntax: InterfaceIndex}]
  discovery_attribute: a
  attributes:
    a: {oid: .1.3.6.1.3.7.2, name: netif.descr, syntax: DisplayString, tag: true}
    b: {oid: .1.3.6.1.3.7.5, name: netif.bandwidth.bw, syntax: BandwidthBits}
    c: {oid: .1.3.6.1.3.7.8, name: netif.state, syntax: EnumInteger}
    d: {oid: .1.3.6.1.3.7.10, name: netif.bytes.in, syntax: Counter32}
    e: {oid: .1.3.6.1.3.7.16, name: netif.bytes.out, syntax: Counter32}
    f: {oid: .1.3.6.1.3.7.20, name: x.share, syntax: Percent100}
    g: {oid: .1.3.6.1.3.7.21, name: x.age, syntax: TimeTicks}
    h: {oid: .1.3.6.1.3.7.22, name: x.date, syntax: DateAndTime}
)";

// Availability checks make records too, so the tests pick the polled row by its object name.
bool IsRow(const value& record) { return At(record, "snmp.object.name") == "IF-MIB::ifEntry"; }

value Json(std::string_view text) { return Must(base::ParseJson(text)); }

class SnmpRecords : public testing::Test {
 protected:
  SnmpRecords() {
    files_.PollEverySecond(agent_.Port(), R"("IF-MIB::ifEntry")", kObject);
    // Names the value 1 of the state column, which is what turns the agent's 1 into "up".
    files_.Write("enums/integer/if.yml", ".1.3.6.1.3.7.8: {1: up}");
  }

  testkit::Snmpd agent_{std::string(kRow)};
  testkit::SnmpFiles files_{testkit::SnmpFiles::kEmpty};
};

TEST_F(SnmpRecords, APollAndAnAvailabilityCheckEachMakeARecord) {
  // Taken before the collector starts, so no collection time may lie below it.
  const int64_t start = base::UnixMillis(base::Now());
  Collector collector(files_.Settings());
  value row = collector.WaitForRecord(IsRow);
  EXPECT_GE(At(row, "record.collect.timestamp").to_number<int64_t>(), start);
  EXPECT_EQ(At(row, "collector.host.name"), Must(base::HostName()).c_str());
  // These two parts vary with the time and the machine. Without them the rest can be compared
  // whole, so an unexpected extra field fails the test as well.
  row.as_object().erase("record");
  row.as_object().erase("collector");
  // The age is 12345 hundredths of a second, or 123450 ms. The date's bytes read 2024-01-15
  // 12:34:56.5 at +05:00, which is 07:34:56.5 UTC, or 1705304096500 ms. The counters never move,
  // so utilisation is 0.
  value expected = Json(R"({
    "netif": {"bandwidth": {"bw": 16000, "util": {"in": 0, "out": 0, "total": 0}},
              "bytes": {"in": 1000, "out": 500}, "descr": "eth0", "index": 5, "state": {"name": "up"}},
    "snmp": {"l4": {"port": {"id": 0}},
             "object": {"entity": "127.0.0.1_IF-MIB::ifEntry.5", "index": "5", "name": "IF-MIB::ifEntry"}},
    "system": {"host": {"name": "127.0.0.1"}, "ip": {"addr": "127.0.0.1"}},
    "x": {"age": 123450, "date": 1705304096500, "share": 55}})");
  // The agent's port is known only at run time and replaces the 0 in the text above.
  expected.at_pointer("/snmp/l4/port/id") = agent_.Port();
  EXPECT_EQ(row, expected);

  // An availability check belongs to the device and not to a row, so its entity ends after the
  // underscore and it carries no interface fields.
  const value check = collector.WaitForRecord(
      [](const value& record) { return At(record, "system.avail.state.name") == "up"; });
  EXPECT_EQ(At(check, "snmp.object.entity"), "127.0.0.1_");
  EXPECT_TRUE(At(check, "rndtrip.latency").is_number());
  EXPECT_TRUE(At(check, "netif").is_null());
  EXPECT_EQ(collector.Terminate(), 0);
}

TEST_F(SnmpRecords, TheProcessorsSettingsShapeTheRecord) {
  Collector collector(files_.Settings({{"JZ_PROCESSOR_ENRICH_ENABLE", "false"},
                                       {"JZ_PROCESSOR_TRANSLATE_KEEP_IDS", "all"},
                                       {"JZ_PROCESSOR_SNMP_ENUM_ENABLE", "false"},
                                       {"JZ_PROCESSOR_DURATION_PRECISION", "sec"},
                                       {"JZ_PROCESSOR_PERCENT_NORM", "1"}}));
  const value row = collector.WaitForRecord(IsRow);
  // With enrichment off, the host name that the first test finds under system is absent.
  EXPECT_EQ(At(row, "system"), Json(R"({"ip": {"addr": "127.0.0.1"}})"));
  // With the enumeration step off, the number stands in as its own name, and keeping all IDs
  // leaves it as the id too.
  EXPECT_EQ(At(row, "netif.state"), Json(R"({"id": 1, "name": "1"})"));
  // 123450 ms in whole seconds: 123.45 becomes 123.
  EXPECT_EQ(At(row, "x.age"), 123);
  // The agent's 55 percent on a scale that ends at 1.
  EXPECT_DOUBLE_EQ(At(row, "x.share").as_double(), 0.55);
}

TEST_F(SnmpRecords, BrokenEnumerationsAreReportedAndPollingGoesOn) {
  // An opening bracket alone is a YAML list that never closes, so parsing must fail.
  const std::string file = files_.Write("enums/bitmap/broken.yml", "[");
  Collector collector(files_.Settings());
  EXPECT_TRUE(collector.WaitForOutput(
      "\nerror loading SNMP enumerations: could not parse SNMP bitmap enumerations in " + file));
  // The fixture's valid file would name this state "up". The bare "1" shows that one broken file
  // leaves the good one without effect too, while records still flow.
  EXPECT_TRUE(collector.WaitForOutput(R"("state":{"name":"1"})"));
}

TEST_F(SnmpRecords, AMissingGeoIpDatabaseStopsTheStart) {
  Collector collector(
      files_.Settings({{"JZ_PROCESSOR_ENRICH_IPADDR_MAXMIND_GEOIP_ENABLE", "true"},
                       {"JZ_PROCESSOR_ENRICH_IPADDR_MAXMIND_GEOIP_PATH", "/nowhere.mmdb"}}));
  // The collector must give up by itself, so the test waits without sending a signal.
  EXPECT_EQ(collector.Wait(), 1);
  EXPECT_THAT(collector.Stdout(), testing::ContainsRegex("config/invalid.*/nowhere.mmdb"));
}

}  // namespace
}  // namespace marrowgate
