// The definitions in etc/, on devices that nobody here wrote.
#include <map>
#include <regex>

#include <gmock/gmock.h>

#include "base/bytes.h"
#include "base/find.h"
#include "base/json.h"
#include "base/text.h"
#include "testkit/collector.h"
#include "testkit/fleet.h"
#include "testkit/results.h"
#include "testkit/snmp_files.h"
#include "testkit/snmpd.h"
#include "testkit/wait.h"

namespace marrowgate {
namespace {

using boost::json::value;
using testkit::At;
using testkit::Fleet;
using testkit::Must;

// Compares what the starter definitions make of a device with what the device itself answers.
// Polled writes a device file and runs a collector on it, Walk reads the same interface tables
// with snmpbulkwalk, and ExpectInterfacesAsWalked matches the two field by field for a recorded
// device. Shown and Walk bring both sides into one text form, with strings in hexadecimal. Further
// tests check computed utilisation on a simulated switch and the system, storage and processor
// records of a real agent. These two prefixes end in a dot, so a column number can be appended
// directly.
const std::string kIf = ".1.3.6.1.2.1.2.2.1.";
const std::string kIfX = ".1.3.6.1.2.1.31.1.1.1.";

/// A collector that polls one device with the starter definitions.
class Polled {
 public:
  explicit Polled(uint16_t port, std::string_view version = "2c") {
    files_.Write(
        "devices/d.yml",
        fmt::format(
            "d: {{ip: 127.0.0.1, port: {}, version: {}, communities: [public], device_groups: "
            "[host], poll_intervals: {{system: 1, netif: 1, processor: 1, storage: 1}}}}",
            port, version));
    // The collector starts only after the device file is written, which is why it sits in an
    // optional instead of being built with the other member.
    collector_.emplace(files_.Settings());
  }

  testkit::Collector* operator->() { return &*collector_; }

  /// The interface records by index, once every one of them has been polled twice.
  std::map<std::string, value> Interfaces() {
    std::map<std::string, value> rows;
    EXPECT_TRUE(testkit::WaitFor([&] {
      // Counted afresh on every attempt because Records() is walked from its beginning each time;
      // keeping the old counts would count one poll twice.
      std::map<std::string, int> polls;
      for (const value& record : collector_->Records()) {
        if (At(record, "snmp.object.name") != "IF-MIB::ifEntry") continue;
        const std::string index(At(record, "snmp.object.index").as_string());
        // A later record replaces an earlier one, so the last poll in the list is what the caller
        // gets.
        rows[index] = record;
        ++polls[index];
      }
      // all_of is true for an empty map, so without the first test the wait would end before any
      // record arrived. An interface not yet seen cannot be waited for; the caller's comparison
      // finds it missing.
      return !polls.empty() &&
             std::ranges::all_of(polls, [](auto& row) { return row.second >= 2; });
    }));
    return rows;
  }

 private:
  // Declared before the collector so that it is destroyed after it: the files stay in place while
  // the process runs.
  testkit::SnmpFiles files_{testkit::SnmpFiles::kStarter};
  std::optional<testkit::Collector> collector_;
};

/// What snmpbulkwalk shows of the two interface tables, by OID. Texts are in hexadecimal.
std::map<std::string, std::string> Walk(uint16_t port) {
  std::map<std::string, std::string> values;
  for (const std::string& table : {kIf, kIfX}) {
    // The options ask for numeric OIDs, bare values, numbers for enumerations and raw time ticks,
    // so no MIB files are needed. The table's OID is passed without its final dot.
    const std::string output = testkit::RunCommand(
        {"snmpbulkwalk", "-m", "", "-v2c", "-cpublic", "-t20", "-Onqetx", "--hexOutputLength=0",
         fmt::format("127.0.0.1:{}", port), table.substr(0, table.size() - 1)});
    for (const std::string_view line : base::Split(output, '\n')) {
      if (!line.starts_with(table) || base::Contains(line, "No more variables")) continue;
      // Blanks and quotes go, so a line whose value is "65 74 68 30 " is stored as 65746830.
      std::string text(line.substr(line.find(' ')));
      std::erase_if(text, [](char c) { return c == ' ' || c == '"'; });
      values[std::string(line.substr(0, line.find(' ')))] = base::ToLower(text);
    }
  }
  return values;
}

/// In the form of the walk, and empty for a field that is absent.
std::string Shown(const value& field) {
  // A string such as eth0 becomes 65746830, a number its JSON digits.
  if (field.is_string()) return base::EncodeHex(base::AsBytes(field.get_string()));
  return field.is_null() ? "" : Must(base::MarshalJson(field));
}

void ExpectInterfacesAsWalked(const std::string& recording, std::string_view version = "2c") {
  const Fleet fleet({}, recording);
  // The temporary Polled ends with this statement, so its collector is gone before the walk
  // begins. The walk speaks version 2c even when the collector was told to use version 1.
  std::map<std::string, value> rows = Polled(fleet.Port(), version).Interfaces();
  const auto walked = Walk(fleet.Port());

  size_t interfaces = 0;
  for (const auto& [oid, number] : walked) {
    // Column 1 holds one line per interface, so it serves as the list of interfaces.
    if (!oid.starts_with(kIf + "1.")) continue;
    ++interfaces;
    // Skips the prefix and the "1." after it: .1.3.6.1.2.1.2.2.1.1.7 gives index 7.
    const std::string index = oid.substr(kIf.size() + 2);
    // The first column present wins, so callers name the 64-bit counter before its 32-bit
    // fallback. An absent field gives an empty text, as Shown does.
    const auto first = [&](std::initializer_list<std::string> columns) -> std::string {
      for (const std::string& column : columns) {
        if (const std::string* found = base::Find(walked, column + "." + index)) return *found;
      }
      return "";
    };
    const auto text = [&](const std::string& column) {  // less the NUL that some agents append
      // Works on whole pairs of digits, so 7000 (a p and a NUL) becomes 70 and not 7.
      return std::regex_replace(first({column}), std::regex("^((..)*?)(00)*$"), "$1");
    };
    // The speed in megabits, if present and not 0, takes precedence: 100 is expected as 100000000.
    // Otherwise column 5 gives the speed in bits.
    const std::string megabits = first({kIfX + "15"});
    const std::pair<std::string, std::string> expected[] = {
        {"index", number},
        {"descr", text(kIf + "2")},
        {"name", text(kIfX + "1")},
        {"alias", text(kIfX + "18")},
        {"mtu", first({kIf + "4"})},
        {"bandwidth.bw",
         megabits.empty() || megabits == "0" ? first({kIf + "5"}) : megabits + "000000"},
        {"bytes.in", first({kIfX + "6", kIf + "10"})},
        {"bytes.out", first({kIfX + "10", kIf + "16"})},
        {"packets.unicast.in", first({kIfX + "7", kIf + "11"})},
        {"packets.unicast.out", first({kIfX + "11", kIf + "17"})},
        {"packets.multicast.in", first({kIfX + "8"})},
        {"packets.multicast.out", first({kIfX + "12"})},
        {"packets.broadcast.in", first({kIfX + "9"})},
        {"packets.broadcast.out", first({kIfX + "13"})},
        {"packets.discard.in", first({kIf + "13"})},
        {"packets.discard.out", first({kIf + "19"})},
        {"packets.error.in", first({kIf + "14"})},
        {"packets.error.out", first({kIf + "20"})},
    };
    // An index that was never recorded gets a null row here, which then fails on the index field.
    const value& row = At(rows[index], "netif");
    for (const auto& [field, shown] : expected) {
      EXPECT_EQ(Shown(At(row, field)), shown) << field << " of interface " << index;
    }
    // Compares two yes-or-no answers, so states other than up need not agree in name.
    EXPECT_EQ(At(row, "state.admin.name") == "up", first({kIf + "7"}) == "1") << index;
    EXPECT_EQ(At(row, "state.oper.name") == "up", first({kIf + "8"}) == "1") << index;

    // An address of zeros, as some agents give a virtual interface, is no address.
    std::string mac = first({kIf + "6"});
    // An absent column passes this test as well, since an empty text has no digit other than 0.
    if (mac.find_first_not_of('0') == std::string::npos) mac.clear();
    const value& address = At(row, "mac.addr");
    std::string recorded = address.is_string() ? std::string(address.get_string()) : "";
    std::erase(recorded, ':');
    EXPECT_EQ(recorded, mac) << "mac of interface " << index;
  }
  EXPECT_GT(interfaces, 0);
  // Since the loop adds rows for missing interfaces, this catches the opposite case: records for
  // interfaces that the walk does not show.
  EXPECT_EQ(rows.size(), interfaces);
}

std::string Without(const std::string& recording, const std::string& oid) {
  std::vector<std::string_view> lines = base::Split(recording, '\n');
  // Lines of a recording start without the dot that leads an OID here. The final dot stays, so
  // removing column 1 does not take columns 10 to 18 with it.
  std::erase_if(lines, [&](std::string_view line) { return line.starts_with(oid.substr(1)); });
  return base::Join(lines, "\n");
}

class StarterDefinitions : public testing::Test {
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running.
    if (!Fleet::Available())
      GTEST_SKIP() << "the simulator and its recordings are not beside the project";
  }
};

TEST_F(StarterDefinitions, EachRecordingYieldsExactlyItsInterfaces) {
  for (const std::string& name : Fleet::Recordings()) {
    SCOPED_TRACE(name);
    ExpectInterfacesAsWalked(Fleet::Recording(name));
  }
}

// In version 1 a request for one column that a device lacks loses the whole row.
TEST_F(StarterDefinitions, NoColumnOfTheExtendedTableIsNeeded) {
  const std::string recording = Fleet::Recording("dlink-des3038");
  ExpectInterfacesAsWalked(Without(recording, kIfX), "1");
  // Here the interface name alone is missing, and the rest of the extended table must still be
  // used.
  ExpectInterfacesAsWalked(Without(recording, kIfX + "1."));
}

TEST_F(StarterDefinitions, TheSimulatedSwitchShowsItsUtilisation) {
  const Fleet fleet({"--interfaces", "1"});
  Polled polled(fleet.Port());
  // On a busy machine an answer may wait between the agent's clock and the collector's.
  const auto near = [](const value& record, std::string_view field, double percent) {
    const value& share = At(At(record, "netif.bandwidth.util"), field);
    // The margin is relative: for 10 percent, anything between 9.7 and 10.3 passes. A record
    // without the field does not match.
    return share.is_number() && std::abs(share.to_number<double>() / percent - 1) < 0.03;
  };
  // All three shares must fit in the same record; earlier ones that miss are passed over. The
  // total of 15 is the mean of 10 and 20.
  polled->WaitForRecord([&](const value& record) {
    return near(record, "in", 10) && near(record, "out", 20) && near(record, "total", 15);
  });
}

TEST(StarterDefinitionsOnAHost, SystemStorageAndProcessorsAreNamed) {
  // 72 is 8 + 64, the bits for layers 4 and 7, which the tags below name end-to-end and
  // applications.
  const testkit::Snmpd agent("sysservices 72");
  Polled polled(agent.Port());
  // Each call may settle on a different record, since system, processor and storage data come from
  // different objects.
  const auto withField = [&](std::string_view name) {
    return polled->WaitForRecord([&](const value& record) { return !At(record, name).is_null(); });
  };
  const value system = At(withField("system.uptime"), "system");
  EXPECT_EQ(At(system, "name"), "switch");
  EXPECT_EQ(At(system, "services.tags"), (boost::json::array{"end-to-end", "applications"}));
  EXPECT_EQ(At(withField("cpu.index"), "snmp.object.name"), "HOST-RESOURCES-MIB::hrProcessorEntry");

  const value memory = polled->WaitForRecord(
      [](const value& record) { return At(record, "storage.type.name") == "RAM"; });
  EXPECT_EQ(At(memory, "storage.unit.bytes"), 1024);
  // The amount of memory depends on the machine, so only its sign can be checked.
  EXPECT_GT(At(memory, "storage.units.total").to_number<int64_t>(), 0);
}

}  // namespace
}  // namespace marrowgate
