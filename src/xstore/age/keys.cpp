/*
 * Wraps and unwraps the file key, either for an X25519 key pair or under a passphrase. Both ways
 * derive a wrapping key from fresh random input, store that input as a stanza argument, and seal
 * the file key as the stanza's body. Unwrapping has three outcomes: the file key, an empty
 * optional when no stanza fits, and an error when a stanza is malformed. Unlock in age.cpp reports
 * the last two differently.
 */
#include "xstore/age/keys.h"

#include <algorithm>

#include "base/text.h"
#include "xstore/age/bech32.h"
#include "xstore/ciphers/ciphers.h"

namespace marrowgate::age {
namespace {

constexpr std::string_view kRecipientPrefix = "age";
constexpr std::string_view kX25519 = "X25519";
constexpr std::string_view kScrypt = "scrypt";
constexpr size_t kSaltSize = 16;
constexpr size_t kBodySize = kFileKeySize + ciphers::kTagSize;

// A wrapping key is used once, so its nonce is all zeros.
constexpr std::string_view kZeroNonce("\0\0\0\0\0\0\0\0\0\0\0\0", 12);

std::string SealFileKey(std::string_view key, std::string_view fileKey) {
  return ciphers::Seal(ciphers::Aead::ChaCha20Poly1305, key, kZeroNonce, fileKey);
}

std::optional<std::string> OpenFileKey(std::string_view key, const Stanza& stanza) {
  return ciphers::Open(ciphers::Aead::ChaCha20Poly1305, key, kZeroNonce, stanza.Body);
}

// Checks a stanza's shape, and gives the bytes of the argument that follows its kind.
Result<std::string> Parameter(const Stanza& stanza, size_t argumentCount, size_t size) {
  // The count includes the kind, so it must be at least 2 for Arguments[1] to exist.
  if (stanza.Arguments.size() == argumentCount && stanza.Body.size() == kBodySize) {
    if (auto bytes = DecodeCanonical(stanza.Arguments[1]); bytes && bytes->size() == size)
      return *bytes;
  }
  return Fail("malformed {} stanza", stanza.Arguments.front());
}

Result<std::string> DecodeKey(std::string_view prefix, std::string_view text) {
  ASSIGN_OR_RETURN(std::string key, DecodeBech32(prefix, text));
  if (key.size() != ciphers::kKeySize) return Fail("expected {} bytes", ciphers::kKeySize);
  return key;
}

// Both sides reach the same shared value, the sender from the ephemeral secret and the recipient's
// point, the recipient from its own secret and the share.
Result<std::string> ExchangedKey(std::string_view secret, std::string_view peer,
                                 const std::string& share, const std::string& recipient) {
  const auto shared = ciphers::X25519(secret, peer);
  if (!shared) return Fail("X25519 point of low order");
  // The salt joins the share and the recipient's point in this order; wrapping and unwrapping must
  // agree on it or no key would ever open.
  return ciphers::DeriveKey(*shared, share + recipient, "age-encryption.org/v1/X25519");
}

// The salt is the fixed label followed by the random bytes; the stanza stores just the random
// part.
Result<std::string> StretchedKey(std::string_view passphrase, const std::string& salt, int work) {
  return ciphers::Scrypt(passphrase, "age-encryption.org/v1/scrypt" + salt, work);
}

}  // namespace

Result<Recipient> Recipient::Parse(std::string_view text) {
  ASSIGN_OR_RETURN(std::string point, DecodeKey(kRecipientPrefix, text), "malformed recipient");
  return Recipient(std::move(point));
}

std::string Recipient::String() const { return EncodeBech32(kRecipientPrefix, point_); }

Result<Stanza> Recipient::WrapKey(std::string_view fileKey) const {
  // A new secret for each call gives each stanza its own wrapping key, which the fixed nonce
  // depends on.
  const std::string ephemeral = ciphers::RandomBytes(ciphers::kKeySize);
  const std::string share = ciphers::X25519PublicKey(ephemeral);
  ASSIGN_OR_RETURN(const std::string key, ExchangedKey(ephemeral, point_, share, point_));
  return Stanza{{std::string(kX25519), EncodeUnpadded(share)}, SealFileKey(key, fileKey)};
}

Identity Identity::Generate() { return Identity(ciphers::RandomBytes(ciphers::kKeySize)); }

Result<Identity> Identity::Parse(std::string_view text) {
  ASSIGN_OR_RETURN(std::string secret, DecodeKey(kIdentityPrefix, text), "malformed secret key");
  return Identity(std::move(secret));
}

std::string Identity::String() const { return EncodeBech32(kIdentityPrefix, secret_); }

Recipient Identity::GetRecipient() const { return Recipient(ciphers::X25519PublicKey(secret_)); }

Result<std::optional<std::string>> Identity::UnwrapKey(std::span<const Stanza> stanzas) const {
  // The public point is part of the salt, so it is derived again from the secret, once for all
  // stanzas.
  const std::string point = GetRecipient().point_;
  for (const Stanza& stanza : stanzas) {
    if (stanza.Arguments.front() != kX25519) continue;
    // Stanzas of other kinds are skipped, but a malformed X25519 stanza ends the search with an
    // error, even if a later one would have fitted.
    ASSIGN_OR_RETURN(const std::string share, Parameter(stanza, 2, ciphers::kKeySize));
    ASSIGN_OR_RETURN(const std::string key, ExchangedKey(secret_, share, share, point));
    // Failing to open is no error here: the stanza may belong to another recipient, so the search
    // goes on.
    if (auto fileKey = OpenFileKey(key, stanza)) return fileKey;
  }
  return std::nullopt;
}

Result<Stanza> Passphrase::WrapKey(std::string_view fileKey) const {
  const std::string salt = ciphers::RandomBytes(kSaltSize);
  ASSIGN_OR_RETURN(const std::string key, StretchedKey(Text, salt, WorkFactor));
  // The work factor travels in the stanza, so UnwrapKey uses the file's value and not its own
  // WorkFactor.
  return Stanza{{std::string(kScrypt), EncodeUnpadded(salt), std::to_string(WorkFactor)},
                SealFileKey(key, fileKey)};
}

Result<std::optional<std::string>> Passphrase::UnwrapKey(std::span<const Stanza> stanzas) const {
  const auto isScrypt = [](const Stanza& stanza) { return stanza.Arguments.front() == kScrypt; };
  // A file without a passphrase stanza is merely no match, whereas one that mixes it with other
  // stanzas is refused below.
  if (std::ranges::none_of(stanzas, isScrypt)) return std::nullopt;
  if (stanzas.size() > 1) return Fail("an scrypt stanza must be the only one");

  const Stanza& stanza = stanzas.front();
  ASSIGN_OR_RETURN(const std::string salt, Parameter(stanza, 3, kSaltSize));
  const int work = base::ParseDecimal<int>(stanza.Arguments[2]).value_or(0);
  // Text that is no number became 0 above. Printing the number again refuses other spellings, such
  // as "010" for 10.
  if (work < 1 || std::to_string(work) != stanza.Arguments[2])
    return Fail("malformed scrypt work factor");
  // The file chooses this cost, so the limit has to be checked before the key is stretched.
  if (work > MaxWorkFactor) return Fail("scrypt work factor too large: {}", work);
  ASSIGN_OR_RETURN(const std::string key, StretchedKey(Text, salt, work));
  // A wrong passphrase gives an empty optional, which Unlock reports as no match.
  return OpenFileKey(key, stanza);
}

}  // namespace marrowgate::age
