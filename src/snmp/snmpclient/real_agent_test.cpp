/*
 * Runs the blocking client against a real SNMP agent and against recordings of devices. The first
 * tests start an agent with chosen users, connect with matching or deliberately wrong options, and
 * compare the system name or the error text. The recorded devices are walked twice, by this client
 * and by the snmpbulkwalk program, and the two listings must agree line by line.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "snmp/key_cache.h"
#include "snmp/snmpclient/blocking_client.h"
#include "snmp/snmpclient/inspect.h"
#include "testkit/fleet.h"
#include "testkit/results.h"
#include "testkit/snmpd.h"
#include "testkit/wait.h"

namespace marrowgate::snmpclient {
namespace {

using snmp::ClientOpts;
using snmp::OID;
using snmp::Version;
using testkit::Must;
using testkit::Snmpd;

ClientOpts Opts(uint16_t port, Version version, std::string target = "127.0.0.1") {
  return {.Target = target,
          .Port = port,
          .Community = "public",
          .Version = version,
          .Timeout = testkit::kPatience};
}

// Both passphrases are filled in whatever the protocols are, and the community from Opts stays
// set. So a test can change just the version or a protocol name and keep the rest.
ClientOpts UserOpts(const Snmpd& agent, std::string name, std::string auth, std::string priv) {
  ClientOpts opts = Opts(agent.Port(), Version::V3);
  opts.V3Credential = {.Username = name,
                       .AuthenticationProtocol = auth,
                       .PrivacyProtocol = priv,
                       .AuthenticationPassphrase = std::string(Snmpd::kAuthPassphrase),
                       .PrivacyPassphrase = std::string(Snmpd::kPrivPassphrase)};
  return opts;
}

/// Or else what went wrong.
std::string SysName(BlockingClient& client) {
  const Result<Identity> identity = Auth(client);
  return identity ? identity->SysName : identity.error().Message();
}

// Folds the outcome of connecting and asking into one string, so a test can expect a name or an
// error message in the same way.
std::string SysName(const ClientOpts& opts) {
  BlockingClient client(opts);
  const Result<> connected = client.Connect();
  return connected ? SysName(client) : connected.error().Message();
}

// The three values probe the decoding: a negative integer, a counter above 2147483647, the largest
// signed 32-bit number, and an OID. Their arcs 9, 10 and 200 come in numeric order, which differs
// from the order as text, and 200 needs two bytes in BER.
TEST(RealAgent, AnswersInEveryVersionOverEveryTransport) {
  const Snmpd agent(Snmpd::User("u", "sha", "aes") +
                    "override .1.3.6.1.4.1.1.9.1 integer -7\n"
                    "override .1.3.6.1.4.1.1.10.1 counter 4000000000\n"
                    "override .1.3.6.1.4.1.1.200.1 object_id .1.3.6.1.4.1.8072\n");
  for (const Version version : {Version::V1, Version::V2c, Version::V3}) {
    for (const auto& [target, transport] : {std::pair("127.0.0.1", ""),
                                            {"::1", "udp"},
                                            {"::ffff:127.0.0.1", ""},
                                            {"127.0.0.1", "tcp"}}) {
      SCOPED_TRACE(fmt::format("{} {} {}", String(version), target, transport));
      ClientOpts opts = UserOpts(agent, "u", "sha", "aes").WithTarget(target);
      opts.Version = version;
      opts.Transport = transport;
      // Two per answer is fewer than the three bindings below, so a bulk walk has to go on past
      // its first answer.
      opts.MaxRepetitions = 2;
      BlockingClient client(opts);
      Must(client.Connect());
      EXPECT_EQ(SysName(client), "switch");
      EXPECT_EQ(
          Must(client.GetNext({OID::Literal(".1.3.6.1.2.1.1.5")})).VarBinds.at(0).OID.String(),
          ".1.3.6.1.2.1.1.5.0");
      std::vector<std::string> walked;
      Must(client.Walk(OID::Literal(".1.3.6.1.4.1.1"), [&](const snmp::VarBind& binding) {
        walked.push_back(binding.String());
        return Result<>();
      }));
      EXPECT_THAT(walked, testing::ElementsAre(
                              ".1.3.6.1.4.1.1.9.1 = Integer: -7",
                              ".1.3.6.1.4.1.1.10.1 = Counter32: 4000000000",
                              ".1.3.6.1.4.1.1.200.1 = ObjectIdentifier: .1.3.6.1.4.1.8072"));
    }
  }
}

TEST(RealAgent, SpeaksEveryPairOfProtocols) {
  // One user without any protocol, then 6 authentication protocols with 7 privacy choices each: 43
  // users, each tried over IPv4 and IPv6.
  std::vector<std::pair<std::string, std::string>> pairs = {{"", ""}};
  for (const char* auth : {"md5", "sha", "sha224", "sha256", "sha384", "sha512"}) {
    for (const char* priv : {"", "des", "aes", "aes192", "aes256", "aes192c", "aes256c"})
      pairs.emplace_back(auth, priv);
  }
  std::string users;
  for (const auto& [auth, priv] : pairs) users += Snmpd::User("u" + auth + priv, auth, priv);
  const Snmpd agent(users);
  for (const auto& [auth, priv] : pairs) {
    for (const char* target : {"127.0.0.1", "::1"}) {
      EXPECT_EQ(SysName(UserOpts(agent, "u" + auth + priv, auth, priv).WithTarget(target)),
                "switch")
          << auth << " " << priv;
    }
  }
}

// The client connects once and keeps its state across the restarts. Must fails the test on any
// error, so each Get has to succeed without the caller repeating it.
TEST(RealAgent, IsFollowedThroughRestartsWithoutALostRequest) {
  Snmpd agent(Snmpd::User("u", "sha256", "aes256c"));
  BlockingClient client(UserOpts(agent, "u", "sha256", "aes256c"));
  Must(client.Connect());
  const snmp::BindingList engineBoots = {OID::Literal(".1.3.6.1.6.3.10.2.1.2.0")};
  const auto boots = [&] { return Must(client.Get(engineBoots)).VarBinds.at(0).Value.AsInt(); };
  EXPECT_EQ(boots(), 1);
  // The boot counter goes from 1 to 2, then falls back to 1. A client that held on to the higher
  // count, or to what it knew of the earlier engine, would not get its answer.
  for (const auto& [memory, expected] : {std::pair(Snmpd::Memory::Kept, 2),
                                         {Snmpd::Memory::LostBoots, 1},
                                         {Snmpd::Memory::NewEngine, 1}}) {
    agent.Restart(memory);
    EXPECT_EQ(boots(), expected);
  }
}

TEST(RealAgent, TakesLocalisedKeysAndOutgrowsAGivenEngineID) {
  const Snmpd agent(Snmpd::User("u", "sha", "aes"));
  ClientOpts opts = UserOpts(agent, "u", "sha", "aes");
  snmp::V3Credential& user = opts.V3Credential;
  // Neither this engine ID nor these keys belong to the agent, but the passphrases are still there
  // to derive new keys from.
  user.AuthoritativeEngineID = "an engine of the past";
  user.SecretKey = user.PrivacyKey = "a key of that engine";
  EXPECT_EQ(SysName(opts), "switch");

  snmp::KeyCache keys;
  user.AuthoritativeEngineID = agent.EngineID();
  // The exchange hands the real passphrase to the derivation and leaves an empty or wrong one in
  // the options. The login below can therefore succeed only through the localised keys. The
  // privacy key is localised with SHA too, since the authentication protocol's hash derives both.
  user.SecretKey = Must(keys.Localized(
      snmp::AuthProtocol::SHA, std::exchange(user.AuthenticationPassphrase, ""), agent.EngineID()));
  user.PrivacyKey = Must(keys.Localized(
      snmp::AuthProtocol::SHA, std::exchange(user.PrivacyPassphrase, "wrong"), agent.EngineID()));
  EXPECT_EQ(SysName(opts), "switch");
}

TEST(RealAgent, BadCredentialsAreNamed) {
  const Snmpd agent(Snmpd::User("u", "sha", "", "another-phrase"));
  // The first three errors need the agent's answer, and the last three concern the options alone.
  // Without a protocol, "u" gets a regular answer whose status is an error, hence the "packet
  // error" in place of "authentication failed". Protocol names are case-sensitive, so "SHA" is
  // unknown where "sha" is not.
  for (const auto& [name, auth, priv, error] : std::vector<std::array<std::string, 4>>{
           {"u", "sha", "", "authentication failed: the agent reports: wrong digest"},
           {"x", "sha", "", "authentication failed: the agent reports: unknown user name"},
           {"u", "", "", "packet error: AuthorizationError"},
           {"u", "SHA", "", R"(unknown authentication protocol "SHA")"},
           {"u", "sha", "aes128", R"(unknown privacy protocol "aes128")"},
           {"u", "noauth", "aes", "privacy requires an authentication protocol"}}) {
    EXPECT_EQ(SysName(UserOpts(agent, name, auth, priv)), error);
  }
}

/// A binding as `snmpbulkwalk -Onxt` prints it.
std::string AsNetSnmpPrints(const snmp::VarBind& binding) {
  const std::string line = binding.String();
  // The value starts after the first ": ", so any later one inside the value is kept.
  const std::string value = line.substr(line.find(": ") + 2);
  const std::string head = binding.OID.String() + " = ";
  switch (binding.Type) {
    case snmp::Asn1BER::Integer: return head + "INTEGER: " + value;
    case snmp::Asn1BER::ObjectIdentifier: return head + "OID: " + value;
    case snmp::Asn1BER::IPAddress: return head + "IpAddress: " + value;
    case snmp::Asn1BER::TimeTicks: return head + value;
    case snmp::Asn1BER::OctetString: {
      // Bytes 0a 1b become "Hex-STRING: 0A 1B ", with the trailing space the tool prints. An empty
      // string has no hex form and keeps the client's own text.
      const std::string hex = base::ToUpper(base::EncodeHex(*binding.Value.AsBytes(), " "));
      return head + (hex.empty() ? value : "Hex-STRING: " + hex + " ");
    }
    default: return line;
  }
}

class Recording : public testing::TestWithParam<const char*> {};

TEST_P(Recording, IsWalkedAsBySnmpbulkwalk) {
  if (!testkit::Fleet::Available()) GTEST_SKIP() << "the shared recordings of devices are absent";
  const testkit::Fleet fleet({}, testkit::Fleet::Recording(GetParam()));
  const uint16_t port = fleet.Port();
  const testkit::TempDir files;
  BlockingClient client(Opts(port, Version::V2c));
  Must(client.Connect());

  size_t total = 0;
  for (const char* root : {".1.0", ".1.2", ".1.3"}) {
    std::vector<std::string> ours;
    const Result<> walked = client.Walk(OID::Literal(root), [&](const snmp::VarBind& binding) {
      ours.push_back(AsNetSnmpPrints(binding));
      return Result<>();
    });
    // The options make the output comparable: no MIB files, numeric OIDs, strings in hex without
    // line wrapping, and raw time ticks. The tool's persistent state goes to the temporary
    // directory.
    testkit::ChildProcess peer({"snmpbulkwalk", "-v2c", "-cpublic", "-m", "", "-t30", "-Cr50",
                                "-Onxt", "--hexOutputLength=0", "--persistentDir=" + files.Path(),
                                fmt::format("127.0.0.1:{}", port), root});
    // Most recordings end with a repeated OID, which fails both walks where it opens an answer.
    ASSERT_EQ(walked.has_value(), peer.Wait() == 0) << testkit::ErrorOf(walked) << peer.Stderr();
    std::vector<std::string> theirs = base::SplitCopy(peer.Stdout(), '\n');
    // Splitting leaves an empty piece after the last newline, and the " = No " lines are remarks
    // such as "No Such Object", not bindings.
    std::erase_if(theirs, [](const std::string& line) {
      return line.empty() || base::Contains(line, " = No ");
    });
    if (!walked) theirs.pop_back();  // it prints the offender
    // Equal sizes are asserted first, which keeps the index into both lists in range below.
    ASSERT_EQ(ours.size(), theirs.size()) << root;
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]);
    total += ours.size();
  }
  // Two empty walks would agree as well, so the sum over the three roots must show that there was
  // something to compare.
  EXPECT_GT(total, 2000);
}

INSTANTIATE_TEST_SUITE_P(Devices, Recording,
                         testing::Values("cisco-c3750", "dlink-des3038", "juniper-mx960-13-3r9-13",
                                         "paloalto-pa-5000", "server-2003-5-2"));

}  // namespace
}  // namespace marrowgate::snmpclient
