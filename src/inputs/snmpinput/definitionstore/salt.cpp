/*
 * Turns secrets into salted digests that can be compared but not read. Digests match only under
 * the same salt, so a comparison with stored ones needs the salt stored beside them. `Conceal`
 * changes its own copy and passes each secret through `Digest`.
 */
#include "inputs/snmpinput/definitionstore/salt.h"

#include <array>

#include <openssl/sha.h>

namespace marrowgate::definitionstore {

Salt Salt::Random() {
  base::Bytes bytes(kSize);
  base::FillRandom(bytes);
  return Salt(std::move(bytes));
}

std::optional<Salt> Salt::FromHex(std::string_view text) {
  auto bytes = base::DecodeHex(text);
  // A salt of 16 bytes is 32 digits; any other length gives null.
  if (!bytes || bytes->size() != kSize) return std::nullopt;
  return Salt(std::move(*bytes));
}

std::string Salt::Digest(std::string_view secret) const {
  // Hashing it would make an unset secret look like a set one.
  if (secret.empty()) return "";
  base::Bytes input = bytes_;
  input.insert(input.end(), secret.begin(), secret.end());
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest;
  SHA256(input.data(), input.size(), digest.data());
  return base::EncodeHex(digest);
}

snmp::V3Credential Salt::Conceal(snmp::V3Credential credential) const {
  for (std::string* secret : {&credential.AuthenticationPassphrase, &credential.PrivacyPassphrase,
                              &credential.SecretKey, &credential.PrivacyKey}) {
    *secret = Digest(*secret);
  }
  return credential;
}

def::Device Salt::Conceal(def::Device device) const {
  // An unset list stays unset, and thus distinct from an empty one.
  if (device.Communities) {
    for (std::string& community : *device.Communities) community = Digest(community);
  }
  if (device.V3Credentials) {
    for (auto& credential : *device.V3Credentials) credential = Conceal(std::move(credential));
  }
  return device;
}

}  // namespace marrowgate::definitionstore
