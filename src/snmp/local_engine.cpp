/*
 * Takes in datagrams, hands out the traps and informs among them and prepares what to send back.
 * Community messages need only decoding. Version-3 ones pass checks of engine id, user, level,
 * digest and time in turn, and then Deliver opens them. A check that fails leads to Refuse, which
 * counts the fault and may build a report. The keys and clock kept per user and sending engine
 * carry over from one message to the next.
 */
#include "snmp/local_engine.h"

#include <cstdlib>

#include "snmp/pdu.h"

namespace marrowgate::snmp {
namespace {

Result<Packet> OnlyNotification(Packet packet) {
  const bool known = packet.Version == Version::V1
                         ? packet.Type == PduType::TrapV1
                         : packet.Type == PduType::Trap || packet.Type == PduType::Inform;
  if (!known) return Fail("the message is no notification");
  return packet;
}

// Echoes the bindings and the request id, by which the sender pairs the response with its inform.
base::Bytes ResponseTo(const Packet& inform) {
  return EncodePdu({.VarBinds = inform.VarBinds, .RequestID = inform.RequestID});
}

}  // namespace

Result<> LocalEngine::AddUser(const V3Credential& credential) {
  ASSIGN_OR_RETURN(UsmUser user, UsmUser::From(credential));
  users_.try_emplace(credential.Username, User{std::move(user)});
  return {};
}

LocalEngine::Received LocalEngine::Receive(base::ByteView datagram, base::Instant now) {
  const Result<Message> message = DecodeMessage(datagram);
  if (!message) return {Fail(message.error())};
  if (message->Version == Version::V3) return ReceiveV3(*message, now);

  Received received{NewPacketFrom(*message).and_then(OnlyNotification)};
  // Version 1 never gets here with an inform, as OnlyNotification has refused it. The reply
  // repeats the version and community that came in.
  if (received.Notification && received.Notification->Type == PduType::Inform) {
    received.Reply =
        EncodeMessage(message->Version, message->Community, ResponseTo(*received.Notification));
  }
  return received;
}

// The steps of RFC 3414, 3.2.
LocalEngine::Received LocalEngine::ReceiveV3(const Message& message, base::Instant now) {
  const V3Header& header = message.V3;
  const bool ours = header.EngineID == id_;
  // A reportable message treats this engine as the authoritative one and so must carry its id. The
  // report names that id, which lets a sender that did not know it try again. A trap carries its
  // sender's id and passes.
  if (header.Reportable && !ours) return Refuse(message, UsmFault::UnknownEngineID, now);
  const auto user = users_.find(header.UserName);
  if (user == users_.end()) return Refuse(message, UsmFault::UnknownUserName, now);
  // The level must match exactly: a message with more protection than the user is set up for is
  // refused just like one with less.
  if (header.Level != user->second.Usm.Level()) {
    return Refuse(message, UsmFault::UnsupportedSecurityLevel, now);
  }
  if (header.Level == SecurityLevel::NoAuthNoPriv) {
    UsmKeys none;
    return Deliver(message, none, now);
  }

  // The digest comes before the time, because boots and time mean nothing until they are proven,
  // and Follow lets them move the association's clock.
  Association* const association = Authenticate(user->second, message, now);
  if (!association) return Refuse(message, UsmFault::WrongDigest, now);
  // A trap's sender keeps its own time, even where it was given this engine's id.
  const bool timely = header.Reportable ? header.Boots == clock_.Boots() &&
                                              std::abs(int64_t{header.Time} - clock_.Time(now)) <=
                                                  EngineClock::kWindowSeconds
                                        : association->Clock.Follow(header.Boots, header.Time, now);
  // This report is signed, so that the sender can believe the boots and time in it and correct its
  // own clock.
  if (!timely) return Refuse(message, UsmFault::NotInTimeWindow, now, &association->Keys);
  return Deliver(message, association->Keys, now);
}

LocalEngine::Association* LocalEngine::Authenticate(User& user, const Message& message,
                                                    base::Instant now) {
  const V3Header& header = message.V3;
  if (const auto known = user.ByEngine.find(header.EngineID); known != user.ByEngine.end()) {
    return known->second.Keys.Verify(message) ? &known->second : nullptr;
  }
  Result<UsmKeys> keys = UsmKeys::Localize(user.Usm, header.EngineID, keys_);
  // Nothing is stored until the digest holds, so forged engine ids do not make the map grow. Keys
  // that cannot be derived count as a wrong digest.
  if (!keys || !keys->Verify(message)) return nullptr;
  Association association{std::move(*keys), {0, 0, now}};
  // The pointer outlives later insertions, since a std::map does not move its elements.
  return &user.ByEngine.emplace(header.EngineID, std::move(association)).first->second;
}

LocalEngine::Received LocalEngine::Deliver(const Message& message, UsmKeys& keys,
                                           base::Instant now) {
  Result<ScopedPacket> scoped = keys.Open(message);
  if (!scoped) {
    // Only an encrypted message can fail for its privacy key. At the other levels the content
    // itself is at fault, and no report is made.
    if (message.V3.Level != SecurityLevel::AuthPriv) return {Fail(scoped.error())};
    return Refuse(message, UsmFault::DecryptionError, now);
  }
  Received received{OnlyNotification(std::move(scoped->Packet))};
  if (!received.Notification || received.Notification->Type != PduType::Inform) return received;

  // An inform that is not marked reportable has skipped the check of the engine id in ReceiveV3.
  // It is made up for here, as the response goes out under this engine's id and must be sealed
  // with keys localised to it.
  if (message.V3.EngineID != id_) return Refuse(message, UsmFault::UnknownEngineID, now);
  Result<base::Bytes> reply = keys.Seal(ReplyHeader(message, message.V3.Level, now), scoped->Scope,
                                        ResponseTo(*received.Notification));
  if (!reply) return {Fail(reply.error())};
  received.Reply = std::move(*reply);
  return received;
}

/// The report is signed if `keys` are given.
LocalEngine::Received LocalEngine::Refuse(const Message& message, UsmFault fault, base::Instant now,
                                          UsmKeys* keys) {
  Received received{Fail("{}", String(fault))};
  // The count starts at 1 with the first refusal of its kind and includes those that get no
  // report.
  const uint32_t count = ++refusals_[fault];
  if (!message.V3.Reportable) return received;

  UsmKeys none;
  const Result<ScopedPacket> request = none.Open(message);  // an encrypted one has no id to echo
  const Packet report = NewReport(fault, count, request ? request->Packet.RequestID : 0);
  const SecurityLevel level = keys ? SecurityLevel::AuthNoPriv : SecurityLevel::NoAuthNoPriv;
  // A report that cannot be sealed leaves the reply empty, so nothing is sent.
  received.Reply = (keys ? *keys : none)
                       .Seal(ReplyHeader(message, level, now), {id_}, EncodePdu(report))
                       .value_or(base::Bytes());
  return received;
}

V3Header LocalEngine::ReplyHeader(const Message& message, SecurityLevel level,
                                  base::Instant now) const {
  // Reportable stays false, so an answer never calls for a report in its turn. The header holds
  // views of `id_` and of the message, and must be used while both exist.
  return {.MessageID = message.V3.MessageID,
          .Level = level,
          .EngineID = id_,
          .Boots = clock_.Boots(),
          .Time = clock_.Time(now),
          .UserName = message.V3.UserName};
}

}  // namespace marrowgate::snmp
