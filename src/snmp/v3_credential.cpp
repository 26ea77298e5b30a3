/*
 * Reads and writes version-3 credentials as YAML or JSON, and maps protocol names to their
 * enumerators. One table, kKeys, drives both directions: FromYaml fills the members it lists and
 * ToJson writes them in its order. Unmarshal and Marshal add only the parsing and formatting of
 * text around these two.
 */
#include "snmp/v3_credential.h"

#include <algorithm>
#include <array>

#include "base/document.h"
#include "base/json.h"

namespace marrowgate::snmp {
namespace {

using Names = std::array<std::string_view, 7>;

template <typename Protocol>
std::optional<Protocol> FindProtocol(const Names& names, std::string_view name) {
  // The enumerators start at 1, hence the added 1: "sha256" is at position 4 and becomes 5,
  // SHA256.
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return {};
  return static_cast<Protocol>(found - names.begin() + 1);
}

/// A key of the written form, and its member: a text or else a number.
struct Key {
  // Exactly one of the two pointers must be set, since FromYaml takes Number whenever Text is
  // null.
  std::string_view Name;
  std::string V3Credential::*Text = nullptr;
  uint32_t V3Credential::*Number = nullptr;
};

// A member without an entry here is neither read nor written. The order is that of the written
// keys.
constexpr Key kKeys[] = {
    {"authoritative_engine_id", &V3Credential::AuthoritativeEngineID},
    {"authoritative_engine_boots", nullptr, &V3Credential::AuthoritativeEngineBoots},
    {"authoritative_engine_time", nullptr, &V3Credential::AuthoritativeEngineTime},
    {"username", &V3Credential::Username},
    {"authentication_parameters", &V3Credential::AuthenticationParameters},
    {"privacy_parameters", &V3Credential::PrivacyParameters},
    {"authentication_protocol", &V3Credential::AuthenticationProtocol},
    {"privacy_protocol", &V3Credential::PrivacyProtocol},
    {"authentication_passphrase", &V3Credential::AuthenticationPassphrase},
    {"privacy_passphrase", &V3Credential::PrivacyPassphrase},
    {"secret_key", &V3Credential::SecretKey},
    {"privacy_key", &V3Credential::PrivacyKey},
};

}  // namespace

std::optional<AuthProtocol> AuthProtocolMapping(std::string_view name) {
  // The names must stay in the order of the enumerators, as only the position links them.
  return FindProtocol<AuthProtocol>(
      {"noauth", "md5", "sha", "sha224", "sha256", "sha384", "sha512"}, name);
}

std::optional<PrivProtocol> PrivacyProtocolMapping(std::string_view name) {
  return FindProtocol<PrivProtocol>(
      {"nopriv", "des", "aes", "aes192", "aes256", "aes192c", "aes256c"}, name);
}

Result<V3Credential> V3Credential::FromYaml(const base::Yaml& mapping) {
  RETURN_IF_ERROR(mapping.AsMapping());
  V3Credential credential;
  for (const Key& key : kKeys) {
    if (key.Text) {
      ASSIGN_OR_RETURN(credential.*key.Text, mapping[key.Name].AsText());
    } else {
      // A number that does not fit 32 bits is an error, not cut short.
      ASSIGN_OR_RETURN(credential.*key.Number, mapping[key.Name].AsInteger<uint32_t>());
    }
  }
  return credential;
}

boost::json::object V3Credential::ToJson() const {
  boost::json::object object;
  for (const Key& key : kKeys) {
    // Skipping these loses nothing, because empty and 0 are also the defaults on reading.
    if (key.Text && !(this->*key.Text).empty()) object[key.Name] = this->*key.Text;
    if (key.Number && this->*key.Number != 0) object[key.Name] = this->*key.Number;
  }
  return object;
}

Result<V3Credential> V3Credential::Unmarshal(std::string_view text, std::string_view format) {
  return base::ParseDocument(text, format).and_then(FromYaml);
}

Result<std::string> V3Credential::Marshal(std::string_view format) const {
  return base::MarshalDocument(ToJson(), format);
}

}  // namespace marrowgate::snmp
