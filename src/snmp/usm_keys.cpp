/*
 * Signs, encrypts, checks and decrypts version-3 messages with one user's keys at one engine.
 * Localize picks or derives the keys and builds a Signer and a Cipher as the user's protocols ask.
 * Seal encodes the scoped PDU, encrypts it and then signs the finished datagram, so the digest
 * covers the ciphertext. On receipt, Verify checks the digest and Open decrypts; Open does not
 * look at the digest, so Verify has to come first. Both helpers keep state between calls: an HMAC
 * context and a salt counter.
 */
#include "snmp/usm_keys.h"

#include <algorithm>
#include <array>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "snmp/pdu.h"

namespace marrowgate::snmp {
namespace {

template <auto Free>
struct Freer {
  void operator()(auto* object) const { Free(object); }
};

template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

// Stands in for the digest while it is computed, both in Seal and in Signer::Compute, so it is as
// long as the longest hash.
constexpr std::array<uint8_t, EVP_MAX_MD_SIZE> kZeros{};
constexpr size_t kDesBlock = 8;

/// How much of the HMAC a message carries.
size_t DigestSize(AuthProtocol protocol) {
  switch (protocol) {
    case AuthProtocol::SHA224: return 16;
    case AuthProtocol::SHA256: return 24;
    case AuthProtocol::SHA384: return 32;
    case AuthProtocol::SHA512: return 48;
    // MD5 and SHA carry 12 bytes.
    default: return 12;
  }
}

struct CipherKind {
  const char* Name;
  size_t KeySize;
};

CipherKind KindOf(PrivProtocol protocol) {
  switch (protocol) {
    // OpenSSL keeps single DES in its legacy provider. Triple DES with one key thrice is the same.
    // The second half of the localised key goes into the initialisation vector.
    case PrivProtocol::DES: return {"DES-EDE3-CBC", 2 * kDesBlock};
    case PrivProtocol::AES: return {"AES-128-CFB", 16};
    // The two forms share cipher and key size; they part ways earlier, when KeyCache::Extended
    // lengthens the key.
    case PrivProtocol::AES192:
    case PrivProtocol::AES192C: return {"AES-192-CFB", 24};
    default: return {"AES-256-CFB", 32};
  }
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04.
void PutBig32(uint8_t* out, uint32_t number) {
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(number >> shift);
}

Result<ScopedPacket> DecodeScoped(const BerElement& scoped) {
  BerReader in(scoped.Content);
  // Braces guarantee evaluation from left to right, so the engine id is read before the name. With
  // parentheses the order would be unspecified.
  Scope scope{std::string(in.Text()), std::string(in.Text())};
  const BerElement pdu = in.Next();
  // One check after three reads suffices, as the reader remembers a failure.
  if (scoped.Tag != kSequenceTag || in.Failed()) return Fail("malformed scoped PDU");
  ASSIGN_OR_RETURN(Packet packet, DecodePdu(pdu));
  packet.Version = Version::V3;
  return ScopedPacket{std::move(scope), std::move(packet)};
}

}  // namespace

class UsmKeys::Signer {
 public:
  using Digest = std::array<uint8_t, EVP_MAX_MD_SIZE>;

  Result<> SetKey(AuthProtocol protocol, std::string_view key) {
    size_ = DigestSize(protocol);
    const Owned<EVP_MAC, EVP_MAC_free> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    // The context holds its own reference to the algorithm, so hmac may be freed on return.
    if (hmac) context_.reset(EVP_MAC_CTX_new(hmac.get()));
    const OSSL_PARAM hash[] = {OSSL_PARAM_construct_utf8_string(
                                   OSSL_MAC_PARAM_DIGEST, const_cast<char*>(HashName(protocol)), 0),
                               OSSL_PARAM_construct_end()};
    if (!context_ || !EVP_MAC_init(context_.get(), base::AsBytes(key).data(), key.size(), hash)) {
      return Fail("HMAC-{} is not available", HashName(protocol));
    }
    return {};
  }

  size_t Size() const { return size_; }

  /// Of a message whose own digest, of `Size` bytes, counts as zeros.
  bool Compute(const Message& message, Digest& digest) {
    // The digest must be a view into Whole, since its place is found by pointer difference. It
    // must also be size_ bytes long, or the rest would start at the wrong byte.
    const base::ByteView before =
        message.Whole.first(message.V3.Digest.data() - message.Whole.data());
    const base::ByteView after = message.Whole.subspan(before.size() + size_);
    size_t written = 0;
    // A null key restarts the context with the key from SetKey. The full HMAC is written to
    // digest; callers use its first Size() bytes.
    return EVP_MAC_init(context_.get(), nullptr, 0, nullptr) &&
           EVP_MAC_update(context_.get(), before.data(), before.size()) &&
           EVP_MAC_update(context_.get(), kZeros.data(), size_) &&
           EVP_MAC_update(context_.get(), after.data(), after.size()) &&
           EVP_MAC_final(context_.get(), digest.data(), &written, digest.size());
  }

 private:
  Owned<EVP_MAC_CTX, EVP_MAC_CTX_free> context_;
  size_t size_ = 0;
};

class UsmKeys::Cipher {
 public:
  using Salt = std::array<uint8_t, 8>;
  enum class Direction : bool { Decrypt, Encrypt };

  /// `key` is at least as long as the protocol needs.
  Result<> SetKey(PrivProtocol protocol, std::string_view key) {
    des_ = protocol == PrivProtocol::DES;
    key_.assign(key.begin(), key.end());
    if (des_) {
      // Of the 16 bytes, 0 to 7 are the DES key and 8 to 15 are kept for the initialisation
      // vector. The loop then overwrites the second half, so key_ holds the DES key three times in
      // 24 bytes.
      std::copy_n(key.begin() + kDesBlock, kDesBlock, desVector_.begin());
      key_.resize(3 * kDesBlock);
      for (size_t i = kDesBlock; i < key_.size(); ++i) key_[i] = key_[i - kDesBlock];
    }
    // A random start makes it unlikely that a new object repeats salts already used with the same
    // key.
    base::FillRandom({reinterpret_cast<uint8_t*>(&counter_), sizeof counter_});
    cipher_.reset(EVP_CIPHER_fetch(nullptr, KindOf(protocol).Name, nullptr));
    if (!cipher_) return Fail("the cipher {} is not available", KindOf(protocol).Name);
    return {};
  }

  // DES gets the boots and the counter's low half, AES all 64 bits of the counter. With boots 3
  // and a low half of 16, DES yields 00 00 00 03 00 00 00 10.
  Salt NextSalt(uint32_t boots) {
    Salt salt;
    ++counter_;
    PutBig32(salt.data(), des_ ? boots : static_cast<uint32_t>(counter_ >> 32));
    PutBig32(salt.data() + 4, static_cast<uint32_t>(counter_));
    return salt;
  }

  /// In place.
  bool Apply(Direction direction, const V3Header& header, base::Bytes& text) const {
    // Vector copies the salt into its last 8 bytes, so a longer one from a received header would
    // overrun it.
    if (header.Salt.size() != sizeof(Salt)) return false;
    // DES takes whole blocks: 13 bytes grow to 16, and 16 stay 16. The receiver ignores the tail
    // because the BER length marks the end of the scoped PDU.
    if (des_ && direction == Direction::Encrypt)
      text.resize((text.size() + kDesBlock - 1) / kDesBlock * kDesBlock);
    const Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(EVP_CIPHER_CTX_new());
    const int size = static_cast<int>(text.size());
    int written = 0;
    // Padding is off because the length is already right and OpenSSL would otherwise hold back the
    // last block when decrypting. The comparison of written with size rejects a DES ciphertext of
    // 13 bytes, of which only 8 come out.
    return context &&
           EVP_CipherInit_ex2(context.get(), cipher_.get(), key_.data(), Vector(header).data(),
                              direction == Direction::Encrypt, nullptr) &&
           (!des_ || EVP_CIPHER_CTX_set_padding(context.get(), 0)) &&
           EVP_CipherUpdate(context.get(), text.data(), &written, text.data(), size) &&
           written == size;
  }

 private:
  // DES XORs the salt with the kept key half and uses 8 bytes; AES joins boots, time and salt, 4 +
  // 4 + 8 = 16. For AES the header must therefore carry the same boots and time at both ends.
  std::array<uint8_t, 16> Vector(const V3Header& header) const {
    std::array<uint8_t, 16> vector{};
    if (des_) {
      std::ranges::transform(desVector_, header.Salt, vector.begin(), std::bit_xor<uint8_t>());
    } else {
      PutBig32(&vector[0], header.Boots);
      PutBig32(&vector[4], header.Time);
      std::ranges::copy(header.Salt, &vector[8]);
    }
    return vector;
  }

  Owned<EVP_CIPHER, EVP_CIPHER_free> cipher_;
  base::Bytes key_;
  bool des_ = false;
  std::array<uint8_t, kDesBlock> desVector_{};
  uint64_t counter_ = 0;
};

// Defined here, where Signer and Cipher are complete types, as unique_ptr needs to delete them.
UsmKeys::UsmKeys() = default;
UsmKeys::UsmKeys(UsmKeys&&) noexcept = default;
UsmKeys& UsmKeys::operator=(UsmKeys&&) noexcept = default;
UsmKeys::~UsmKeys() = default;

Result<UsmKeys> UsmKeys::Localize(const UsmUser& user, std::string_view engineID, KeyCache& cache) {
  const V3Credential& credential = user.Credential;
  const auto keyOf = [&](const std::string& given,
                         const std::string& passphrase) -> Result<std::string> {
    // A given key belongs to one engine. Elsewhere the pass phrase takes precedence, and the given
    // key serves only if there is none.
    const bool forThisEngine = !given.empty() && engineID == credential.AuthoritativeEngineID;
    if (forThisEngine || passphrase.empty()) return given;
    return cache.Localized(user.Auth, passphrase, engineID);
  };

  UsmKeys keys;
  if (user.Auth != AuthProtocol::NoAuth) {
    ASSIGN_OR_RETURN(const std::string key,
                     keyOf(credential.SecretKey, credential.AuthenticationPassphrase));
    keys.signer_ = std::make_unique<Signer>();
    RETURN_IF_ERROR(keys.signer_->SetKey(user.Auth, key));
  }
  if (user.Priv != PrivProtocol::NoPriv) {
    ASSIGN_OR_RETURN(std::string key, keyOf(credential.PrivacyKey, credential.PrivacyPassphrase));
    // The localised key is only as long as the hash: MD5 gives 16 bytes where AES256 needs 32.
    // Cipher::SetKey relies on the full length.
    ASSIGN_OR_RETURN(
        key, cache.Extended(user.Auth, user.Priv, key, engineID, KindOf(user.Priv).KeySize));
    keys.cipher_ = std::make_unique<Cipher>();
    RETURN_IF_ERROR(keys.cipher_->SetKey(user.Priv, key));
  }
  return keys;
}

Result<base::Bytes> UsmKeys::Seal(V3Header header, const Scope& scope, base::ByteView pdu) {
  BerWriter writer(scope.EngineID.size() + scope.Name.size() + pdu.size());
  writer.Nest(kSequenceTag, [&] {
    writer.Text(scope.EngineID);
    writer.Text(scope.Name);
    writer.Raw(pdu);
  });
  base::Bytes scoped = writer.Take();
  BerElement body = BerReader(scoped).Next();
  header.Digest = header.Salt = {};
  if (header.Level == SecurityLevel::NoAuthNoPriv) return EncodeMessage(header, body);

  // Declared outside the block because header.Salt is a view of it until EncodeMessage has run.
  Cipher::Salt salt;
  if (header.Level == SecurityLevel::AuthPriv) {
    if (!cipher_) return Fail("the user has no privacy key");
    salt = cipher_->NextSalt(header.Boots);
    header.Salt = salt;
    if (!cipher_->Apply(Cipher::Direction::Encrypt, header, scoped))
      return Fail("encryption failed");
    // Apply may have resized the buffer, so the body must point at it anew, now as an octet
    // string.
    body = {kOctetsTag, scoped};
  }

  if (!signer_) return Fail("the user has no authentication key");
  // Zeros of the final length reserve the place, so that writing the digest later shifts nothing.
  header.Digest = std::span(kZeros).first(signer_->Size());
  base::Bytes datagram = EncodeMessage(header, body);
  ASSIGN_OR_RETURN(const Message message, DecodeMessage(datagram));  // to find the digest's place
  Signer::Digest digest;
  if (!signer_->Compute(message, digest)) return Fail("signing failed");
  std::copy_n(digest.begin(), signer_->Size(),
              &datagram[message.V3.Digest.data() - datagram.data()]);
  return datagram;
}

bool UsmKeys::Verify(const Message& message) {
  // The length is compared before Compute, which assumes it, and before CRYPTO_memcmp, whose
  // running time does not reveal where the digests differ.
  const base::ByteView claimed = message.V3.Digest;
  Signer::Digest digest;
  return signer_ && message.V3.Level != SecurityLevel::NoAuthNoPriv &&
         claimed.size() == signer_->Size() && signer_->Compute(message, digest) &&
         CRYPTO_memcmp(digest.data(), claimed.data(), claimed.size()) == 0;
}

Result<ScopedPacket> UsmKeys::Open(const Message& message) {
  if (message.V3.Level != SecurityLevel::AuthPriv) return DecodeScoped(message.Body);
  // A copy, since Apply works in place and the message is only read.
  base::Bytes text(message.Body.Content.begin(), message.Body.Content.end());
  if (!cipher_ || message.Body.Tag != kOctetsTag ||
      !cipher_->Apply(Cipher::Direction::Decrypt, message.V3, text)) {
    return Fail("decryption failed");
  }
  // A wrong key usually shows only here, as a malformed PDU: neither cipher mode detects it.
  ASSIGN_OR_RETURN(ScopedPacket scoped, DecodeScoped(BerReader(text).Next()), "after decryption");
  return scoped;
}

}  // namespace marrowgate::snmp
