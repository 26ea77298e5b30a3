/*
 * Tests the receiving engine against two kinds of sender. The first test runs the Net-SNMP
 * command-line tools against a UDP listener on the local host, which shows that the encoding, keys
 * and replies suit another implementation. The other two build messages in the process and pass in
 * the time themselves, so the edges of the time window are hit to the second without waiting.
 */
#include "snmp/local_engine.h"

#include <gmock/gmock.h>

#include "base/guarded.h"
#include "base/text.h"
#include "snmp/pdu.h"
#include "snmp/remote_engine.h"
#include "testkit/child_process.h"
#include "testkit/results.h"
#include "testkit/udp_responder.h"
#include "testkit/wait.h"

namespace marrowgate::snmp {
namespace {

using namespace std::chrono_literals;
using testkit::ErrorOf;
using testkit::Must;

// The pass phrases match those on the command lines in the first test. `secret` is there for the
// case that signs with a wrong one.
V3Credential User(std::string name, std::string auth, std::string priv,
                  std::string secret = "authpass1") {
  return {.Username = name,
          .AuthenticationProtocol = auth,
          .PrivacyProtocol = priv,
          .AuthenticationPassphrase = secret,
          .PrivacyPassphrase = "privpass1"};
}

TEST(LocalEngine, ReceivesWhatNetSnmpSendsAndAnswersItsInforms) {
  LocalEngine engine("receiver", 4, base::Clock::now());
  for (const auto& user :
       {User("plain", "", ""), User("old", "md5", "des"), User("new", "sha256", "aes")}) {
    Must(engine.AddUser(user));
  }
  base::Guarded<std::vector<Packet>> packets;
  // The callback alone uses the engine once the listener runs, while `packets` is shared with the
  // test body and therefore guarded.
  const testkit::UdpResponder listener([&](base::ByteView datagram) {
    LocalEngine::Received received = engine.Receive(datagram, base::Clock::now());
    if (received.Notification) packets.Lock()->push_back(*received.Notification);
    return received.Reply.empty() ? std::vector<base::Bytes>() : std::vector(1, received.Reply);
  });

  const testkit::TempDir state;
  // Runs one command and returns the packet that came of it. `head` is what the command expects
  // between the address and the binding. The line is split at spaces, so no argument may contain
  // one.
  const auto send = [&](std::string_view command, std::string_view head) {
    SCOPED_TRACE(command);
    // Without this, `at(0)` below would return the packet of an earlier command.
    packets.Lock()->clear();
    testkit::ChildProcess sender(
        base::SplitCopy(fmt::format("{} -t 30 127.0.0.1:{} {} .1.3.6.1.2.1.1.5.0 s sw", command,
                                    listener.Port(), head),
                        ' '),
        {{"SNMP_PERSISTENT_DIR", state.Path()}, {"MIBS", ""}});
    EXPECT_EQ(sender.Wait(), 0) << sender.Stderr();  // an inform succeeds only if it is answered
    // A trap's sender exits without an answer, perhaps before the listener has handled the
    // datagram.
    EXPECT_TRUE(testkit::WaitFor([&] { return !packets.Lock()->empty(); }));
    const Packet packet = packets.Lock()->at(0);
    // The binding from the command line is the last one, because notifications after version 1
    // begin with the uptime and the trap's OID.
    EXPECT_EQ(packet.VarBinds.back().String(), R"(.1.3.6.1.2.1.1.5.0 = OctetString: "sw")");
    return packet;
  };

  // An uptime of 4000000000 is above the largest signed 32-bit number, so it comes out right only
  // if it is read as unsigned.
  const Packet trap = send("snmptrap -v1 -c public", ".1.3.6.1.4.1.9 192.0.2.7 6 17 4000000000");
  EXPECT_EQ(std::tuple(trap.Enterprise, trap.AgentAddress->String(), trap.GenericTrap,
                       trap.SpecificTrap, trap.SysUpTime, trap.Community),
            std::tuple(".1.3.6.1.4.1.9", "192.0.2.7", 6, 17, 4000000000, "public"));
  // Encoding the trap and decoding it again must lose nothing, its version and community included.
  EXPECT_EQ(Must(DecodeMessage(EncodeMessage(Version::V1, "public", EncodePdu(trap)))
                     .and_then(NewPacketFrom)),
            trap);

  for (const char* security :
       {"-v2c -c public", "-v3 -l noAuthNoPriv -u plain",
        "-v3 -l authPriv -u old -a MD5 -A authpass1 -x DES -X privpass1",
        "-v3 -l authPriv -u new -a SHA-256 -A authpass1 -x AES -X privpass1"}) {
    EXPECT_EQ(send(fmt::format("snmptrap {}", security), "5 .1.3.6.1.4.1.9").Type, PduType::Trap);
    EXPECT_EQ(send(fmt::format("snmpinform {}", security), "5 .1.3.6.1.4.1.9").Type,
              PduType::Inform);
  }
}

TEST(LocalEngine, RefusesAndReportsWhatIsNotAuthentic) {
  const base::Instant start = base::Clock::now();
  LocalEngine engine("receiver", 4, start);
  Must(engine.AddUser(User("u", "sha", "aes")));
  KeyCache keys;
  V3Credential wrongPrivacy = User("u", "sha", "aes");
  wrongPrivacy.PrivacyPassphrase = "other";

  // Each row is sealed at `start`, when the engine's time is 0, and received `delay` later. So 150
  // seconds is the last delay within the window and 151 the first beyond it. The row with the
  // other privacy pass phrase is signed correctly and fails only when it is decrypted.
  for (auto [credential, delay, refusal] :
       std::vector<std::tuple<V3Credential, base::Duration, std::string>>{
           {User("u", "sha", "aes"), 150s, "no error"},
           {User("u", "sha", "aes"), 151s, "not in time window"},
           {User("x", "sha", "aes"), 0s, "unknown user name"},
           {User("u", "sha", "aes", "guess"), 0s, "wrong digest"},
           {User("u", "sha", ""), 0s, "unsupported security level"},
           {User("u", "", ""), 0s, "unsupported security level"},
           {wrongPrivacy, 0s, "decryption error"}}) {
    // With the engine's id and boots given, the sender can seal its first message without asking
    // for them.
    credential.AuthoritativeEngineID = "receiver";
    credential.AuthoritativeEngineBoots = 4;
    RemoteEngine sender(Must(UsmUser::From(credential)), keys);
    const auto inform =
        Must(sender.Seal(9, EncodePdu({.Type = PduType::Inform, .RequestID = 9}), start));
    const LocalEngine::Received received = engine.Receive(inform.Datagram, start + delay);
    EXPECT_EQ(ErrorOf(received.Notification), refusal);
    // The refusal is checked from both ends: as the error here and as the fault that the sender
    // reads from the report. An accepted inform yields a response without a fault.
    const auto fault =
        FaultOf(Must(sender.Open(inform, Must(DecodeMessage(received.Reply)), start)).Packet);
    EXPECT_EQ(fault ? String(*fault) : "no error", refusal);
  }
}

TEST(LocalEngine, RefusesAnOldTrapOfItsSender) {
  const base::Instant now = base::Clock::now();
  LocalEngine engine("receiver", 1, now);
  Must(engine.AddUser(User("u", "sha", "")));
  KeyCache cache;
  // The keys are localised to the sender's own id, since the sender of a trap is the authoritative
  // engine.
  UsmKeys keys =
      Must(UsmKeys::Localize(Must(UsmUser::From(User("u", "sha", ""))), "sender", cache));
  // The rows build on one another, so their order matters. Time 1000 sets the clock, 850 is 150
  // seconds behind and still passes, and 849 is one too many. Boots 3 starts afresh at time 0,
  // after which boots 2 is outdated even with a later time.
  for (const auto& [boots, time, accepted] : {std::tuple(2U, 1000U, true),
                                              {2, 850, true},
                                              {2, 849, false},
                                              {3, 0, true},
                                              {2, 1001, false}}) {
    const V3Header header{.Level = SecurityLevel::AuthNoPriv,
                          .EngineID = "sender",
                          .Boots = boots,
                          .Time = time,
                          .UserName = "u"};
    const auto received =
        engine.Receive(Must(keys.Seal(header, {}, EncodePdu({.Type = PduType::Trap}))), now);
    EXPECT_EQ(received.Notification.has_value(), accepted) << boots << " " << time;
    // The header is not marked reportable, so even a refused trap gets no report.
    EXPECT_TRUE(received.Reply.empty());
  }
}

}  // namespace
}  // namespace marrowgate::snmp
