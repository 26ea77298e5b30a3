/*
 * Turns a pass phrase into a key bound to one SNMP engine. Localized finds the master key of a
 * protocol and pass phrase, or derives it on a miss, and hashes it with the engine id. Extended
 * appends digests to such a key until it is long enough, for two ciphers by way of Localized and
 * its map.
 */
#include "snmp/key_cache.h"

#include <algorithm>
#include <array>

#include <openssl/evp.h>

namespace marrowgate::snmp {
namespace {

// Extended keys are cached by engine id, which peers choose.
constexpr size_t kMaxMasterKeys = 65536;

Result<std::string> Hash(AuthProtocol protocol, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  size_t size = 0;
  if (!EVP_Q_digest(nullptr, HashName(protocol), nullptr, data.data(), data.size(), digest,
                    &size)) {
    return Fail("the hash function {} is not available", HashName(protocol));
  }
  return std::string(digest, digest + size);
}

Result<std::string> MasterKey(AuthProtocol protocol, std::string_view passphrase) {
  constexpr size_t kSize = 1 << 20;
  // The text is copied onto itself and so doubles: 9 bytes become 18, then 36, and the last copy
  // is cut to end at exactly 1,048,576. An empty text would never grow, which is why Localized
  // refuses one first.
  std::string repeated(passphrase.substr(0, kSize));
  repeated.reserve(kSize);
  while (repeated.size() < kSize) repeated.append(repeated, 0, kSize - repeated.size());
  return Hash(protocol, repeated);
}

}  // namespace

const char* HashName(AuthProtocol protocol) {
  static constexpr std::array kNames = {"MD5", "SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
  return kNames.at(static_cast<int>(protocol) - static_cast<int>(AuthProtocol::MD5));
}

Result<std::string> KeyCache::Localized(AuthProtocol protocol, std::string_view passphrase,
                                        std::string_view engineID) {
  if (passphrase.empty()) return Fail("the pass phrase is empty");
  std::pair secret(protocol, std::string(passphrase));
  auto known = masterKeys_.find(secret);
  if (known == masterKeys_.end()) {
    ASSIGN_OR_RETURN(std::string master, MasterKey(protocol, passphrase));
    if (masterKeys_.size() == kMaxMasterKeys) masterKeys_.clear();
    known = masterKeys_.emplace(std::move(secret), std::move(master)).first;
  }
  return Hash(protocol, known->second + std::string(engineID) + known->second);
}

Result<std::string> KeyCache::Extended(AuthProtocol protocol, PrivProtocol cipher, std::string key,
                                       std::string_view engineID, size_t size) {
  // draft-reeder-snmpv3-usm-3desede for these two, draft-blumenthal-aes-usm for the others.
  const bool again = cipher == PrivProtocol::AES192C || cipher == PrivProtocol::AES256C;
  // Whole digests are added, so the result can exceed `size`: a 20-byte SHA1 key wanted at 32
  // bytes comes back with 40.
  while (key.size() < size) {
    ASSIGN_OR_RETURN(const std::string more,
                     again ? Localized(protocol, key, engineID) : Hash(protocol, key));
    key += more;
  }
  return key;
}

}  // namespace marrowgate::snmp
