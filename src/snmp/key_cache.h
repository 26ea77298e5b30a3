#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "snmp/v3_credential.h"

namespace marrowgate::snmp {

/// OpenSSL's name for the hash function of a protocol other than `NoAuth`.
const char* HashName(AuthProtocol protocol);

/// Derives keys from pass phrases (RFC 3414, A.2). The first step hashes a mebibyte, so its results
/// are kept. For one thread at a time.
class KeyCache {
 public:
  /// The key of a pass phrase, which must not be empty, at one engine.
  Result<std::string> Localized(AuthProtocol protocol, std::string_view passphrase,
                                std::string_view engineID);

  /// Lengthens a localised key to at least `size` bytes, in the manner of `cipher`.
  Result<std::string> Extended(AuthProtocol protocol, PrivProtocol cipher, std::string key,
                               std::string_view engineID, size_t size);

 private:
  std::map<std::pair<AuthProtocol, std::string>, std::string> masterKeys_;
};

}  // namespace marrowgate::snmp
