#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "base/error.h"
#include "base/yaml.h"

namespace marrowgate::snmp {

enum class AuthProtocol : uint8_t { NoAuth = 1, MD5, SHA, SHA224, SHA256, SHA384, SHA512 };

/// The two forms of the longer AES keys differ in how they extend a short localised key.
enum class PrivProtocol : uint8_t { NoPriv = 1, DES, AES, AES192, AES256, AES192C, AES256C };

/// By the exact lower-case name: "noauth", "sha256", "nopriv", "aes192c".
std::optional<AuthProtocol> AuthProtocolMapping(std::string_view name);
std::optional<PrivProtocol> PrivacyProtocolMapping(std::string_view name);

/// A version-3 user. The engine id and the keys are the raw bytes of their texts.
struct V3Credential {
  /// From and to a mapping with keys such as `authentication_protocol`. Unknown keys are ignored;
  /// empty and zero members are not written.
  static Result<V3Credential> FromYaml(const base::Yaml& mapping);
  boost::json::object ToJson() const;

  /// YAML for the formats "yml" and "yaml" in any case, JSON for every other.
  static Result<V3Credential> Unmarshal(std::string_view text, std::string_view format);
  Result<std::string> Marshal(std::string_view format) const;

  const std::string& Id() const { return Username; }
  bool operator==(const V3Credential&) const = default;

  std::string AuthoritativeEngineID;
  uint32_t AuthoritativeEngineBoots = 0;
  uint32_t AuthoritativeEngineTime = 0;
  std::string Username;
  std::string AuthenticationParameters;  ///< without effect: every message has its own
  std::string PrivacyParameters;         ///< likewise
  std::string AuthenticationProtocol;
  std::string PrivacyProtocol;
  std::string AuthenticationPassphrase;
  std::string PrivacyPassphrase;
  /// Localised keys. They serve for `AuthoritativeEngineID`, and for any engine if there is no
  /// pass phrase.
  std::string SecretKey;
  std::string PrivacyKey;
};

}  // namespace marrowgate::snmp
