/*
 * Runs EnrichNetif as a whole against a real SNMP agent, a scripted UDP responder and files in a
 * temporary directory. The fixture holds the options; a test adjusts them and calls New, which
 * yields an enricher with an empty cache and no remembered communities. Expected answers are
 * compared as text, and warnings are counted in the captured log.
 */
#include "enrich/enrichnetif/enrich_netif.h"

#include <gmock/gmock.h>

#include "snmp/message.h"
#include "snmp/pdu.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/snmpd.h"
#include "testkit/udp_responder.h"
#include "testkit/wait.h"

namespace marrowgate::enrichnetif {
namespace {

using testing::StartsWith;
using testkit::ErrorOf;
using testkit::FieldsText;
using testkit::Must;
using testkit::Snmpd;

constexpr const char* kExporter = "127.0.0.1";

// Interfaces that no machine has.
constexpr const char* kInterfaces = R"(
override .1.3.6.1.2.1.2.2.1.2.900003 octet_str Gi0/3
override .1.3.6.1.2.1.2.2.1.3.900003 integer 6
override .1.3.6.1.2.1.2.2.1.5.900003 uinteger 4294967295
override .1.3.6.1.2.1.31.1.1.1.15.900003 uinteger 10000
override .1.3.6.1.2.1.2.2.1.2.900004 octet_str four
override .1.3.6.1.2.1.2.2.1.3.900004 integer 100000
override .1.3.6.1.2.1.2.2.1.5.900004 uinteger 100000000
override .1.3.6.1.2.1.31.1.1.1.1.900004 octet_str ""
override .1.3.6.1.2.1.31.1.1.1.15.900004 uinteger 0
override .1.3.6.1.2.1.2.2.1.3.900005 integer 0
override .1.3.6.1.2.1.2.2.1.5.900005 uinteger 4294967295
override .1.3.6.1.2.1.31.1.1.1.1.900005 octet_str five
override .1.3.6.1.2.1.31.1.1.1.18.900005 octet_str core
)";
// The bandwidth comes from the high-speed column, 10000 megabits times 1,000,000, because the
// plain speed is at its 32-bit maximum. The agent gives no name for this interface, so the
// description serves as both.
constexpr const char* kThird =
    "{'bandwidth.bw':10000000000,'descr':'Gi0/3','name':'Gi0/3','type.id':6,'type.name':'Ethernet "
    "CSMA/CD'}";

jzdata::RecordFields Record(const std::vector<jzdata::Member>& fields) {
  jzdata::RecordFields record;
  for (const auto& [name, value] : fields) record.SetOwned(name, value);
  return record;
}

class EnrichNetifTest : public testing::Test {
 protected:
  // Fetch warnings of the SNMP source go to the global logger, not to the one in the options, so
  // it is replaced for them to be captured.
  EnrichNetifTest() { logger::ReplaceGlobal(log_.Logger()); }

  void Poll(uint16_t port) {
    options_.Snmp = {
        .Enabled = true, .Port = port, .Timeout = testkit::kPatience, .Communities = "public"};
  }
  void UseFile(std::string_view text) {
    options_.Metadata = {true, files_.Write("netifs.yml", text)};
  }
  std::unique_ptr<EnrichNetif> New() const { return Must(EnrichNetif::New(options_)); }

  // options_ takes its logger from log_, so log_ has to be declared first.
  const testkit::TempDir files_;
  const testkit::CapturedLog log_;
  Options options_{.Logger = log_.Logger()};
};

TEST_F(EnrichNetifTest, ReadsAnInterfaceFromItsAgent) {
  const Snmpd agent(kInterfaces);
  Poll(agent.Port());
  const auto netifs = New();
  EXPECT_EQ(FieldsText(*netifs->Fetch(kExporter, 900003)), kThird);
  // The name is present but empty, so the description does not replace it and no name is set. A
  // high speed of 0 falls back to the plain speed of 100000000.
  EXPECT_EQ(
      FieldsText(*netifs->Fetch(kExporter, 900004)),
      "{'bandwidth.bw':100000000,'descr':'four','type.id':100000,'type.name':'unknown (100000)'}");
  // Type 0 is left out, and a plain speed at its maximum with no high speed gives no bandwidth.
  EXPECT_EQ(FieldsText(*netifs->Fetch(kExporter, 900005)), "{'alias':'core','name':'five'}");

  options_.Snmp.Version = 1;  // which refuses the whole row for one missing column
  EXPECT_EQ(FieldsText(*New()->Fetch(kExporter, 900003)), "{}");
  // A refused row still counts as an answer, just one without usable cells, so no warning is
  // logged.
  EXPECT_EQ(log_.Count("SNMP Enricher"), 0);
}

// The agent accepts this user even without authentication, so a client that quietly dropped to a
// lower level would get the row. Each of the three pairs must instead fail and log one more
// warning.
TEST_F(EnrichNetifTest, PollsAsAUserAndNeverAtALowerLevel) {
  const Snmpd agent(kInterfaces + Snmpd::User("u", "sha256", "aes") + "rouser u noauth\n");
  Poll(agent.Port());
  options_.Snmp.Version = 3;
  int failures = 0;
  for (const auto& [auth, priv] :
       {std::pair("SHA256", "nopriv"), {"sha256", ""}, {"noauth", "aes"}}) {
    options_.Snmp.V3Credential = {"u", auth, "authpass1", priv, "privpass1"};
    EXPECT_EQ(FieldsText(*New()->Fetch(kExporter, 900003)), "{}");
    EXPECT_EQ(
        log_.Count("SNMP Enricher: fetching attributes failed for 127.0.0.1 ifIndex 900003 - "),
        ++failures);
  }
  options_.Snmp.Access = {
      true,
      files_.Write(
          "access.yml",
          fmt::format("192.0.2.1: {{poll_ip: '::1', port: {}, version: 3, timeout: 60, "
                      "v3_credential: {{username: u, "
                      "authentication_protocol: sha256, authentication_passphrase: authpass1, "
                      "privacy_protocol: aes, privacy_passphrase: privpass1}}}}",
                      agent.Port()))};
  EXPECT_EQ(FieldsText(*New()->Fetch("192.0.2.1", 900003)), kThird);
}

// The responder notes the community and the number of bindings of each request: one binding is a
// probe, six are the columns of a row.
TEST_F(EnrichNetifTest, ProbesCommunitiesInOrderUntilOneHasAnswered) {
  base::Guarded<std::vector<std::string>> seen;
  const testkit::UdpResponder agent([&](base::ByteView datagram) {
    snmp::Packet packet = Must(snmp::DecodeMessage(datagram).and_then(snmp::NewPacketFrom));
    seen.Lock()->push_back(fmt::format("{}:{}", packet.Community, packet.VarBinds.size()));
    packet.Type = snmp::PduType::Response;
    packet.VarBinds.clear();
    // The vector's count is the comparison itself: one reply for "good", none for any other
    // community.
    return std::vector(packet.Community == "good",
                       snmp::EncodeMessage(packet.Version, "", EncodePdu(packet)));
  });
  options_.Snmp = {.Enabled = true,
                   .Port = agent.Port(),
                   .Retries = 0,
                   .Timeout = base::Seconds(2),
                   .Communities = "bad, good ,late"};
  const auto netifs = New();
  // Index 0 sends nothing. The first 1 probes "bad" and "good" and then reads its row, 2 reuses
  // the known community, and the second 1 comes from the cache. "late" is not tried, since "good"
  // has answered.
  for (const int ifIndex : {0, 1, 2, 1}) netifs->Fetch(kExporter, ifIndex);
  EXPECT_THAT(*seen.Lock(), testing::ElementsAre("bad:1", "good:1", "good:6", "good:6"));

  // The new enricher has only a community that gets no reply, so the probe runs out and one
  // warning names the exporter.
  options_.Snmp.Communities = "bad";
  options_.Snmp.Timeout = base::Millis(1);
  EXPECT_TRUE(New()->Fetch(kExporter, 1)->Empty());
  EXPECT_EQ(log_.Count("SNMP Enricher: found no valid community string for 127.0.0.1"), 1);
}

// The name is given by all three sources and the file wins, the alias by two and the poll wins,
// and the description remains from the option record because the agent has none.
TEST_F(EnrichNetifTest, TheFileWinsOverThePollAndThePollOverOptionRecords) {
  const Snmpd agent(kInterfaces);
  Poll(agent.Port());
  UseFile("127.0.0.1: {900005: {ifName: uplink}}");
  options_.FlowEnabled = true;
  const auto netifs = New();
  netifs->StoreOptionRecord(
      kExporter, 900005, Record({{"netif.name", "n"}, {"netif.alias", "a"}, {"netif.descr", "d"}}));
  EXPECT_EQ(FieldsText(*netifs->Fetch(kExporter, 900005)),
            "{'alias':'core','descr':'d','name':'uplink'}");
}

TEST_F(EnrichNetifTest, OptionRecordsShowAtTheNextMiss) {
  // Only the name, the type and the physical index survive. The description is not text, the
  // logical index and the bare prefix are skipped, and "vrf.name" is no interface field.
  const jzdata::RecordFields first = Record({{"flow.in.netif.name", "a"},
                                             {"netif.descr", 5},
                                             {"netif.type.id", 6},
                                             {"netif.index", 1},
                                             {"in.netif_phys.index", 2},
                                             {"netif.", 3},
                                             {"vrf.name", "red"}});
  // With option records off, the record is dropped before it reaches the flow source.
  const auto off = New();
  off->StoreOptionRecord(kExporter, 1, first);
  EXPECT_TRUE(off->Fetch(kExporter, 1)->Empty());

  options_.FlowEnabled = true;
  const auto netifs = New();
  netifs->StoreOptionRecord(kExporter, 1, first);
  // This record holds nothing but the index, so it must not wipe what the first one taught.
  netifs->StoreOptionRecord(kExporter, 1, Record({{"netif.index", 1}}));
  // The address was stored from text and is looked up from a parsed address; both must make the
  // same key.
  const enrich::Answer answer = netifs->Fetch(*base::IPAddress::Parse(kExporter), 1);
  EXPECT_EQ(FieldsText(*answer), "{'name':'a','netif_phys.index':2,'type.id':6}");
  EXPECT_EQ(answer->Find("type.id")->AsUint(), 6);

  netifs->StoreOptionRecord(kExporter, 1, Record({{"netif.alias", "b"}}));
  // The cached answer hides the new alias until Purge forces a miss. The alias then stands alone,
  // because a record replaces what was learned before instead of adding to it.
  EXPECT_EQ(netifs->Fetch(kExporter, 1), answer);
  netifs->Purge(kExporter, 1);
  EXPECT_EQ(FieldsText(*netifs->Fetch(kExporter, 1)), "{'alias':'b'}");
}

TEST_F(EnrichNetifTest, ReadsTheUsersFile) {
  UseFile(R"(
192.0.2.1:
  1: {ifName: a, ifDescr: b, ifAlias: 7, ifType: 6, ifSpeed: 10, cirIn: 1, cirOut: 2, tags: [x, y], internal: true}
  2: {ifName: a, ifDescr: b, metadata: {name: 5, descr: c, type.id: 9, site: [1, no-one]}}
  3: {ifName: "", ifType: 0, internal: false}
192.0.2.0/24: {1: {ifName: n}}
)");
  const auto netifs = New();
  EXPECT_EQ(FieldsText(*netifs->Fetch("192.0.2.1", 1)),
            "{'alias':'7','bandwidth.bw':10,'bandwidth.prov.in':1,'bandwidth.prov.out':2,"
            "'descr':'b','isInternal':true,'name':'a','tags':['x','y'],'type.id':6}");
  // The entry under "metadata" overrides the description b with c, but its name 5 is not text, so
  // ifName's "a" stays and a warning is logged.
  EXPECT_EQ(FieldsText(*netifs->Fetch("192.0.2.1", 2)),
            "{'descr':'c','name':'a','site':[1,'no-one'],'type.id':9}");
  EXPECT_EQ(netifs->Fetch("192.0.2.1", 2)->Find("type.id")->AsUint(), 9);
  EXPECT_TRUE(netifs->Fetch("192.0.2.2", 1)->Empty());
  EXPECT_EQ(netifs->CacheSize(), 3);
  for (const char* warning : {"192.0.2.0/24 is not a valid IP address",
                              "no metadata values loaded for 192.0.2.1 ifIndex 3",
                              "metadata value name of 192.0.2.1 ifIndex 2 is of the wrong kind"}) {
    EXPECT_EQ(log_.Count(warning), 1) << warning;
  }
}

TEST_F(EnrichNetifTest, ABadFileStopsTheStartOnlyIfItsSourceIsOn) {
  // Broken YAML, an interface key that is no number and a negative speed each reject the whole
  // file.
  for (const char* text : {"[", "192.0.2.1: {eth0: {}}", "192.0.2.1: {1: {ifSpeed: -1}}"}) {
    UseFile(text);
    EXPECT_THAT(ErrorOf(EnrichNetif::New(options_)),
                StartsWith("Network Interface Metadata Enricher initialization failed: Could not "
                           "parse user-defined metadata values in " +
                           options_.Metadata.Path + ": "));
  }
  // The path still leads to the last bad file and the access file does not exist, yet neither
  // matters while its source is off.
  options_.Metadata.Enabled = false;
  options_.Snmp.Access = {true, files_.Path("absent.yml")};
  EXPECT_EQ(ErrorOf(EnrichNetif::New(options_)), "no error");
  options_.Snmp.Enabled = true;
  EXPECT_THAT(ErrorOf(EnrichNetif::New(options_)),
              StartsWith("Network Interface SNMP Enricher initialization failed: open "));
}

}  // namespace
}  // namespace marrowgate::enrichnetif
