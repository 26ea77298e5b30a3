/*
 * Plays the agent against a RemoteEngine, without a network. The fixture seals answers with keys
 * derived from the same user, and the engine opens them against one request made beforehand. The
 * tests alter single fields or bytes, and look at the refusal, at the outcome or at the header of
 * the next request.
 */
#include "snmp/remote_engine.h"

#include <gmock/gmock.h>

#include "snmp/pdu.h"
#include "snmp/usm_fault.h"
#include "snmp/usm_keys.h"
#include "testkit/results.h"

namespace marrowgate::snmp {
namespace {

using testkit::ErrorOf;
using testkit::Must;

class RemoteEngineTest : public testing::Test {
 protected:
  // The defaults form an answer that the engine accepts, so a test changes just the part that it
  // is about.
  struct Answer {
    V3Header Header{9, SecurityLevel::AuthPriv, false, "agent", 5, 1000, "u"};
    snmp::Packet Packet{.RequestID = 9};
  };

  base::Bytes Sealed(const Answer& answer) {
    return Must(agent_.Seal(answer.Header, {}, EncodePdu(answer.Packet)));
  }

  Result<RemoteEngine::Reply> Open(base::ByteView datagram) {
    ASSIGN_OR_RETURN(const Message message, DecodeMessage(datagram));
    return engine_.Open(request_, message, now_);
  }

  // Members are initialized in this order: the keys need the user and the cache, and the request
  // needs the engine.
  const base::Instant now_ = base::Clock::now();
  const UsmUser user_ =
      Must(UsmUser::From({"agent", 5, 1000, "u", "", "", "sha", "aes", "authpass1", "privpass1"}));
  KeyCache keys_;
  UsmKeys agent_ = Must(UsmKeys::Localize(user_, "agent", keys_));
  RemoteEngine engine_{user_, keys_};
  // The user names its engine, so this is a real request and not a discovery.
  const RemoteEngine::Request request_ =
      Must(engine_.Seal(9, EncodeRequestPdu(PduType::Get, 9, {}), now_));
};

TEST_F(RemoteEngineTest, BelievesOnlyTheAnswerThatItAskedFor) {
  // The last row marks the edge of the window: 850 is 150 seconds behind the known time of 1000
  // and passes, while 849 does not.
  for (const auto& [change, refusal] : std::vector<std::pair<void (*)(Answer&), std::string>>{
           {[](Answer& a) { a.Header.Level = SecurityLevel::NoAuthNoPriv; },
            "its security level is not that of the request"},
           {[](Answer& a) { a.Header.Level = SecurityLevel::AuthNoPriv; },
            "its security level is not that of the request"},
           {[](Answer& a) { a.Header.UserName = "v"; }, "it is of another engine or user"},
           {[](Answer& a) { a.Header.EngineID = "other"; }, "it is of another engine or user"},
           {[](Answer& a) { a.Header.Boots = 4; }, "it is outside the time window"},
           {[](Answer& a) { a.Header.Time = 849; }, "it is outside the time window"},
           {[](Answer& a) { a.Packet.RequestID = 8; }, "it is no response to the request"},
           {[](Answer& a) { a.Packet.Type = PduType::Get; }, "it is no response to the request"},
           {[](Answer& a) { a.Header.Time = 850; }, "no error"}}) {
    Answer answer;
    change(answer);
    EXPECT_EQ(ErrorOf(Open(Sealed(answer))), refusal);
  }
}

TEST_F(RemoteEngineTest, NoticesAnyChangedByteAndAShortDigest) {
  const base::Bytes genuine = Sealed({});
  for (size_t i = 0; i < genuine.size(); ++i) {
    base::Bytes changed = genuine;
    // Flips one bit of the byte, so the copy is sure to differ from the genuine message.
    changed[i] ^= 0x10;
    EXPECT_FALSE(Open(changed)) << i;
  }
  Message message = Must(DecodeMessage(genuine));
  message.V3.Digest = {};
  EXPECT_EQ(ErrorOf(Open(EncodeMessage(message.V3, message.Body))), "its digest is wrong");
  // The untouched message is still accepted after all those refusals, so they have not disturbed
  // the engine.
  EXPECT_EQ(Must(Open(genuine)).Outcome, RemoteEngine::Outcome::Answered);
}

TEST_F(RemoteEngineTest, OnlyASignedReportSetsTheClock) {
  // The unsigned report comes first and must leave the boots at 5; the signed one then sets them
  // back to 1, although its level is below that of the user.
  for (const auto& [level, boots] :
       {std::pair(SecurityLevel::NoAuthNoPriv, 5U), {SecurityLevel::AuthNoPriv, 1U}}) {
    Must(Open(Sealed(
        {{9, level, false, "agent", 1, 3, "u"}, NewReport(UsmFault::NotInTimeWindow, 1, 9)})));
    // The clock cannot be seen directly, but it shows in the header of the next request.
    const RemoteEngine::Request next = Must(engine_.Seal(10, {}, now_));
    EXPECT_EQ(Must(DecodeMessage(next.Datagram)).V3.Boots, boots);
  }
}

// Seals the same answer twice with the same keys. The salt goes into the AES initialization
// vector, so a repeated one would encrypt two messages with the same key stream.
TEST_F(RemoteEngineTest, NeverUsesASaltTwice) {
  const base::Bytes first = Sealed({});
  const base::Bytes second = Sealed({});
  EXPECT_NE(base::AsText(Must(DecodeMessage(first)).V3.Salt),
            base::AsText(Must(DecodeMessage(second)).V3.Salt));
}

}  // namespace
}  // namespace marrowgate::snmp
