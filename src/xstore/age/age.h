#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "xstore/age/keys.h"

/// Whole files in the binary age v1 format (https://age-encryption.org/v1).
namespace marrowgate::age {

using AnyRecipient = std::variant<Recipient, Passphrase>;
using AnyIdentity = std::variant<Identity, Passphrase>;

Result<std::string> Encrypt(std::string_view plain, const AnyRecipient& recipient);

/// What follows a header that an identity has unlocked. It points into the file.
struct Payload {
  /// All of the plain text, or none of it.
  Result<std::string> Read() const;

  std::string Key;
  std::string_view Chunks;
};

Result<Payload> Unlock(std::string_view file, const AnyIdentity& identity);

/// `Unlock`, then `Read`.
Result<std::string> Decrypt(std::string_view file, const AnyIdentity& identity);

}  // namespace marrowgate::age
