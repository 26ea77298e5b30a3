#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "xstore/age/header.h"

// The three kinds of key. A recipient wraps a file key into a stanza; an identity unwraps it, gives
// nothing if no stanza is meant for it, and fails on a malformed stanza of its own kind.
namespace marrowgate::age {

inline constexpr size_t kFileKeySize = 16;
inline constexpr std::string_view kIdentityPrefix = "AGE-SECRET-KEY-";

/// An X25519 public key: "age1…".
class Recipient {
 public:
  static Result<Recipient> Parse(std::string_view text);
  std::string String() const;

  Result<Stanza> WrapKey(std::string_view fileKey) const;

 private:
  friend class Identity;
  explicit Recipient(std::string point) : point_(std::move(point)) {}

  std::string point_;
};

/// An X25519 private key: "AGE-SECRET-KEY-1…".
class Identity {
 public:
  static Identity Generate();
  static Result<Identity> Parse(std::string_view text);
  std::string String() const;
  Recipient GetRecipient() const;

  Result<std::optional<std::string>> UnwrapKey(std::span<const Stanza> stanzas) const;

 private:
  explicit Identity(std::string secret) : secret_(std::move(secret)) {}

  std::string secret_;
};

/// Recipient and identity in one, through scrypt.
struct Passphrase {
  Result<Stanza> WrapKey(std::string_view fileKey) const;
  Result<std::optional<std::string>> UnwrapKey(std::span<const Stanza> stanzas) const;

  std::string Text;
  int WorkFactor = 18;     ///< for wrapping: 256 MiB
  int MaxWorkFactor = 22;  ///< for unwrapping: 4 GiB
};

}  // namespace marrowgate::age
