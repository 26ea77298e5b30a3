#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "snmp/def/device.h"

namespace marrowgate::definitionstore {

/// Lets a state file tell whether a secret has changed without holding it.
class Salt {
 public:
  /// Draw a new one each time that a file is written.
  static Salt Random();

  /// The form that is stored.
  static std::optional<Salt> FromHex(std::string_view text);
  std::string Hex() const { return base::EncodeHex(bytes_); }

  /// The hexadecimal SHA-256 of the salt and the secret. An empty secret stays empty.
  std::string Digest(std::string_view secret) const;

  /// With every community, pass phrase and key replaced by its digest.
  snmp::V3Credential Conceal(snmp::V3Credential credential) const;
  def::Device Conceal(def::Device device) const;

 private:
  static constexpr size_t kSize = 16;

  explicit Salt(base::Bytes bytes) : bytes_(std::move(bytes)) {}

  base::Bytes bytes_;
};

}  // namespace marrowgate::definitionstore
