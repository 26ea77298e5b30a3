/*
 * Seals requests to one version-3 engine and judges what comes back. Sealing uses the engine's
 * identity, keys and clock if they are known, and otherwise sends a discovery request in place of
 * the caller's PDU. Opening splits into a signed and an unsigned path; reports may teach a new
 * engine or a new time, and the outcome tells the caller which. A request holds on to the engine
 * it was sealed for, so a reply is measured against that one even if another has been adopted
 * since.
 */
#include "snmp/remote_engine.h"

#include "snmp/engine_clock.h"
#include "snmp/pdu.h"
#include "snmp/usm_fault.h"
#include "snmp/usm_keys.h"

namespace marrowgate::snmp {

// Shared between the engine and its outstanding requests, so a clock corrected through one request
// serves the later ones too.
struct RemoteEngine::Peer {
  snmp::Scope Scope;
  UsmKeys Keys;
  EngineClock Clock;
};

Result<> RemoteEngine::Adopt(std::string_view engineID, uint32_t boots, uint32_t time,
                             base::Instant now) {
  if (peer_ && peer_->Scope.EngineID == engineID) return {};  // a parallel request was first
  ASSIGN_OR_RETURN(UsmKeys keys, UsmKeys::Localize(user_, engineID, keys_));
  // Makes a new object and leaves the old one alone, because outstanding requests may still point
  // to it. If the keys cannot be derived, the former peer stays.
  peer_ =
      std::make_shared<Peer>(Peer{{std::string(engineID)}, std::move(keys), {boots, time, now}});
  return {};
}

Result<RemoteEngine::Request> RemoteEngine::Seal(int32_t id, base::ByteView pdu,
                                                 base::Instant now) {
  const V3Credential& credential = user_.Credential;
  // A configured engine id saves the discovery. After Forget, this path starts again from the
  // configured boots and time.
  if (!peer_ && !credential.AuthoritativeEngineID.empty()) {
    RETURN_IF_ERROR(Adopt(credential.AuthoritativeEngineID, credential.AuthoritativeEngineBoots,
                          credential.AuthoritativeEngineTime, now));
  }
  Request request{.ID = id, .To = peer_};
  V3Header header{.MessageID = id, .Reportable = true};
  if (!peer_) {
    // The caller's PDU is not in this datagram; it has to be sealed again once the engine is
    // known.
    ASSIGN_OR_RETURN(request.Datagram,
                     UsmKeys().Seal(header, {}, EncodeRequestPdu(PduType::Get, id, {})));
    return request;
  }
  header.Level = user_.Level();
  header.EngineID = peer_->Scope.EngineID;
  header.Boots = peer_->Clock.Boots();
  header.Time = peer_->Clock.Time(now);
  header.UserName = credential.Username;
  ASSIGN_OR_RETURN(request.Datagram, peer_->Keys.Seal(header, peer_->Scope, pdu));
  return request;
}

Result<RemoteEngine::Reply> RemoteEngine::Open(const Request& request, const Message& message,
                                               base::Instant now) {
  const V3Header& header = message.V3;
  const bool addressee = request.To && header.EngineID == request.To->Scope.EngineID &&
                         header.UserName == user_.Credential.Username;
  const bool plain = header.Level == SecurityLevel::NoAuthNoPriv;
  // Also guarantees that `request.To` is not null where it is dereferenced below.
  if (!plain && !addressee) return Fail("it is of another engine or user");
  ASSIGN_OR_RETURN(Reply reply, plain ? OpenPlain(request, message, now)
                                      : OpenAuthenticated(*request.To, message, now));
  // Reports leave here, since they may rightly come from another engine or at a lower level than
  // the request.
  if (reply.Outcome != Outcome::Answered) return reply;

  if (!addressee) return Fail("it is of another engine or user");
  // Without this, an unsigned answer could stand in for a signed one.
  if (header.Level != user_.Level()) return Fail("its security level is not that of the request");
  if (reply.Packet.Type != PduType::Response || reply.Packet.RequestID != request.ID) {
    return Fail("it is no response to the request");
  }
  return reply;
}

Result<RemoteEngine::Reply> RemoteEngine::OpenAuthenticated(Peer& peer, const Message& message,
                                                            base::Instant now) {
  // The digest comes first: nothing in the message may be decrypted or touch the clock before it
  // is verified.
  if (!peer.Keys.Verify(message)) return Fail("its digest is wrong");
  ASSIGN_OR_RETURN(ScopedPacket scoped, peer.Keys.Open(message));
  Packet& packet = scoped.Packet;
  if (packet.Type != PduType::Report) {
    if (!peer.Clock.Follow(message.V3.Boots, message.V3.Time, now)) {
      return Fail("it is outside the time window");
    }
    return Reply{Outcome::Answered, std::move(packet)};
  }
  if (FaultOf(packet) != UsmFault::NotInTimeWindow)
    return Reply{Outcome::Refused, std::move(packet)};

  // Even backwards, for many devices lose their boot count. The report cannot be a replay: it is
  // signed, and bears an id that was drawn at random for this request.
  peer.Clock = {message.V3.Boots, message.V3.Time, now};
  return Reply{Outcome::NewTime, std::move(packet)};
}

Result<RemoteEngine::Reply> RemoteEngine::OpenPlain(const Request& request, const Message& message,
                                                    base::Instant now) {
  ASSIGN_OR_RETURN(ScopedPacket scoped, UsmKeys().Open(message));
  Packet& packet = scoped.Packet;
  // An unsigned answer is only passed on; Open still checks its engine, user, level and request
  // id.
  if (packet.Type != PduType::Report) return Reply{Outcome::Answered, std::move(packet)};

  // Whatever the report says: an agent under a new id may well complain of the user instead.
  const V3Header& header = message.V3;
  const bool stranger = !request.To || header.EngineID != request.To->Scope.EngineID ||
                        FaultOf(packet) == UsmFault::UnknownEngineID;
  // A known engine with some other complaint has nothing new to teach, and an empty id cannot be
  // adopted.
  if (!stranger || header.EngineID.empty()) return Reply{Outcome::Refused, std::move(packet)};
  RETURN_IF_ERROR(Adopt(header.EngineID, header.Boots, header.Time, now));
  return Reply{request.To ? Outcome::NewEngine : Outcome::Discovered, std::move(packet)};
}

}  // namespace marrowgate::snmp
