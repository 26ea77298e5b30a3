#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

/// The primitives under the age and SOPS formats. Strings hold bytes, and every key has `kKeySize`
/// of them. What can fail only for lack of memory throws.
namespace marrowgate::ciphers {

inline constexpr size_t kKeySize = 32;
inline constexpr size_t kTagSize = 16;

std::string RandomBytes(size_t count);
bool EqualInConstantTime(std::string_view a, std::string_view b);

std::string Sha256(std::string_view data);
std::string Sha512(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

/// One key by HKDF-SHA-256 (RFC 5869).
std::string DeriveKey(std::string_view secret, std::string_view salt, std::string_view info);

/// One key by scrypt with r = 8 and p = 1, which takes 2^`workFactor` KiB of memory.
Result<std::string> Scrypt(std::string_view password, std::string_view salt, int workFactor);

std::string X25519PublicKey(std::string_view secret);

/// Gives nothing for a point of low order, whose shared secret is all zeros.
std::optional<std::string> X25519(std::string_view secret, std::string_view point);

enum class Aead : bool { ChaCha20Poly1305, Aes256Gcm };

/// The cipher text with the tag behind it.
std::string Seal(Aead aead, std::string_view key, std::string_view nonce, std::string_view plain,
                 std::string_view associated = "");

/// Gives nothing unless the tag is right.
std::optional<std::string> Open(Aead aead, std::string_view key, std::string_view nonce,
                                std::string_view sealed, std::string_view associated = "");

}  // namespace marrowgate::ciphers
