#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "snmp/key_cache.h"
#include "snmp/message.h"
#include "snmp/usm_user.h"

namespace marrowgate::snmp {

/// The context that a version-3 PDU speaks of.
struct Scope {
  std::string EngineID;
  std::string Name;
};

struct ScopedPacket {
  snmp::Scope Scope;
  snmp::Packet Packet;
};

/// The keys of one user at one engine, and the cryptography done with them (RFC 3414, 3826 and
/// 7860). Whom and when to trust is for `RemoteEngine` and `LocalEngine` to judge.
/// For one thread at a time.
class UsmKeys {
 public:
  /// No keys, which suffices for messages without authentication.
  UsmKeys();
  UsmKeys(UsmKeys&&) noexcept;
  UsmKeys& operator=(UsmKeys&&) noexcept;
  ~UsmKeys();

  static Result<UsmKeys> Localize(const UsmUser& user, std::string_view engineID, KeyCache& cache);

  /// A whole message, signed and encrypted as `header.Level` asks. Digest and salt are filled in.
  Result<base::Bytes> Seal(V3Header header, const Scope& scope, base::ByteView pdu);

  /// Whether the message bears this user's digest. One without authentication does not.
  bool Verify(const Message& message);

  /// Decrypts as needed, and decodes. It does not verify.
  Result<ScopedPacket> Open(const Message& message);

 private:
  class Signer;
  class Cipher;

  std::unique_ptr<Signer> signer_;
  std::unique_ptr<Cipher> cipher_;
};

}  // namespace marrowgate::snmp
