#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "snmp/engine_clock.h"
#include "snmp/key_cache.h"
#include "snmp/usm_fault.h"
#include "snmp/usm_keys.h"

namespace marrowgate::snmp {

/// The receiving end of notifications, without a socket. In version 3 it is the authoritative
/// engine for informs, while the sender of a trap is its own. For one thread at a time.
class LocalEngine {
 public:
  struct Received {
    /// A trap or an inform. A version-3 one is authentic; a community is for the caller to check.
    Result<Packet> Notification;
    /// What to send back, if anything: the report of a refusal, or the response to an inform, which
    /// is due only once the caller has accepted it.
    base::Bytes Reply;
  };

  LocalEngine(std::string engineID, uint32_t boots, base::Instant now)
      : id_(std::move(engineID)), clock_(boots, 0, now) {}

  /// Of two users with one name the first stays.
  Result<> AddUser(const V3Credential& credential);

  Received Receive(base::ByteView datagram, base::Instant now);

 private:
  /// A user's dealings with one authoritative engine.
  struct Association {
    UsmKeys Keys;
    EngineClock Clock;
  };

  struct User {
    UsmUser Usm;
    std::map<std::string, Association, std::less<>> ByEngine;  ///< only those that proved authentic
  };

  Received ReceiveV3(const Message& message, base::Instant now);
  Association* Authenticate(User& user, const Message& message, base::Instant now);
  Received Deliver(const Message& message, UsmKeys& keys, base::Instant now);
  Received Refuse(const Message& message, UsmFault fault, base::Instant now,
                  UsmKeys* keys = nullptr);
  V3Header ReplyHeader(const Message& message, SecurityLevel level, base::Instant now) const;

  std::string id_;
  EngineClock clock_;
  KeyCache keys_;
  std::map<std::string, User, std::less<>> users_;
  std::map<UsmFault, uint32_t> refusals_;
};

}  // namespace marrowgate::snmp
