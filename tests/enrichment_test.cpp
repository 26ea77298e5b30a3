// From the user's files of addresses to the fields of a polled device's records.
#include <gtest/gtest.h>

#include "base/json.h"
#include "testkit/collector.h"
#include "testkit/results.h"
#include "testkit/snmp_files.h"
#include "testkit/snmpd.h"

namespace marrowgate {
namespace {

using boost::json::value;
using testkit::At;
using testkit::Must;

// Both networks contain 127.0.0.1. The test expects the name of the narrower one, the tags of both
// without the second b, and `.site` beside the subnet rather than in it, because of its leading
// dot.
constexpr std::string_view kMetadata = R"(
127.0.0.0/8: {name: wide, tags: [b, c]}
127.0.0.0/24: {name: lab, tags: [a, b], metadata: {.site: hq}}
)";

class Enrichment : public testing::Test {
 protected:
  // Points one device at the local agent. The short poll interval keeps the wait for a record
  // brief.
  Enrichment() {
    files_.Write("defaults/device.yml", "default: {poll_interval: 1}");
    files_.Write("devices/devices.yml",
                 fmt::format("edge: {{ip: 127.0.0.1, port: {}, version: 2c, communities: [public], "
                             "device_groups: [network_device]}}",
                             agent_.Port()));
  }

  // The names are those of the address enricher's settings, without their prefix.
  base::Environment Settings(const base::Environment& own) const {
    base::Environment settings;
    for (const auto& [name, text] : own) settings["JZ_PROCESSOR_ENRICH_IPADDR_" + name] = text;
    return files_.Settings(settings);
  }

  // Runs a collector until a record of the polled device turns up, and returns that record's
  // system part. Records without this address are passed over, as the collector also emits others.
  value SystemFields(const base::Environment& own) const {
    testkit::Collector collector(Settings(own));
    const value record = collector.WaitForRecord(
        [](const value& candidate) { return At(candidate, "system.ip.addr") == "127.0.0.1"; });
    EXPECT_EQ(collector.Terminate(), 0);
    return record.at("system");
  }

  testkit::Snmpd agent_;
  testkit::SnmpFiles files_{testkit::SnmpFiles::kStarter};
};

TEST_F(Enrichment, RecordsCarryTheUsersMetadata) {
  const value system = SystemFields(
      {{"METADATA_ENABLE", "true"}, {"METADATA_USERDEF_PATH", files_.Write("ip.yml", kMetadata)}});
  EXPECT_EQ(At(system, "ip.subnet"),
            Must(base::ParseJson(R"({"name": "lab", "tags": ["a", "b", "c"]})")));
  EXPECT_EQ(At(system, "site"), "hq");
}

TEST_F(Enrichment, ABadMetadataKeyStopsTheStart) {
  // kMetadata ends with a newline, so the bad key starts a line of its own behind two valid
  // entries.
  const std::string path = files_.Write("ip.yml", std::string(kMetadata) + "nope: {name: x}");
  testkit::Collector collector(
      Settings({{"METADATA_ENABLE", "true"}, {"METADATA_USERDEF_PATH", path}}));
  EXPECT_EQ(collector.Wait(), 1);
  EXPECT_TRUE(collector.WaitForOutput(
      "IP Metadata Enricher initialization failed: failed to load user-defined metadata: failed to "
      "parse udm: invalid key 'nope': key must be a valid IP address, range, or CIDR"));
}

TEST_F(Enrichment, TheHostNameIsTheUsersOrElseResolvedOrElseTheAddress) {
  const std::string names = files_.Write("names.yml", "127.0.0.0/8: net\n127.0.0.1: edge-1");
  const std::pair<base::Environment, const char*> cases[] = {
      {{{"DNS_ENABLE", "true"}, {"DNS_USERDEF_PATH", names}}, "edge-1"},
      {{{"DNS_ENABLE", "true"}}, "localhost"},
      {{{"DNS_ENABLE", "true"}, {"DNS_RESOLVE_PRIVATE", "false"}}, "127.0.0.1"}};
  for (const auto& [settings, name] : cases)
    EXPECT_EQ(At(SystemFields(settings), "host.name"), name);
}

}  // namespace
}  // namespace marrowgate
