/*
 * Wraps OpenSSL's hashes, key derivation, X25519 and two AEAD ciphers in functions that take and
 * give byte strings. Seal and Open share one path: Begin sets up a context with key and nonce,
 * then Process runs the associated data and the text through it; the tag is read after sealing but
 * set before opening. Failures go three ways: Require throws, Scrypt gives an error, and X25519
 * and Open give nothing and clear OpenSSL's error queue.
 */
#include "xstore/ciphers/ciphers.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "base/bytes.h"

namespace marrowgate::ciphers {
namespace {

// The deleter is a type made from the function's address. It converts back to that function when
// called, so the pointer stores nothing extra.
template <typename T, auto Free>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;
using Key = Owned<EVP_PKEY, &EVP_PKEY_free>;
using Cipher = Owned<EVP_CIPHER_CTX, &EVP_CIPHER_CTX_free>;

const uint8_t* In(std::string_view bytes) { return base::AsBytes(bytes).data(); }
uint8_t* Out(std::string& bytes) { return reinterpret_cast<uint8_t*>(bytes.data()); }

// Some OpenSSL calls report failure with a negative number, which would convert to true, so
// callers compare those with > 0 before passing the outcome here.
void Require(bool succeeded) {
  if (!succeeded) throw std::runtime_error("a cryptographic primitive failed");
}

// An expected failure must not stay in the thread's error queue, where TLS code would find it.
std::nullopt_t Refused() {
  ERR_clear_error();
  return std::nullopt;
}

// The digest is sized by the hash: 32 bytes for SHA-256, 64 for SHA-512.
std::string Digest(const EVP_MD* kind, std::string_view data) {
  std::string digest(EVP_MD_get_size(kind), 0);
  Require(EVP_Digest(data.data(), data.size(), Out(digest), nullptr, kind, nullptr));
  return digest;
}

Key PrivateKey(std::string_view secret) {
  Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, In(secret), secret.size()));
  Require(key != nullptr);
  return key;
}

// Null if the key or the nonce has a size that the cipher does not take.
Cipher Begin(Aead aead, bool encrypt, std::string_view key, std::string_view nonce) {
  const EVP_CIPHER* kind = aead == Aead::Aes256Gcm ? EVP_aes_256_gcm() : EVP_chacha20_poly1305();
  Cipher cipher(EVP_CIPHER_CTX_new());
  // The cipher is chosen first, without key or nonce, because the nonce length can be set only on
  // a known cipher and must be set before the nonce is read.
  Require(cipher && EVP_CipherInit_ex(cipher.get(), kind, nullptr, nullptr, nullptr, encrypt));
  // OpenSSL gets bare pointers and reads as many bytes as it expects, so the sizes are checked
  // before the last call reads key and nonce.
  const bool keyed =
      key.size() == kKeySize && !nonce.empty() && nonce.size() <= INT_MAX &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_SET_IVLEN, nonce.size(), nullptr) > 0 &&
      EVP_CipherInit_ex(cipher.get(), nullptr, nullptr, In(key), In(nonce), encrypt);
  return keyed ? std::move(cipher) : nullptr;
}

// Both ciphers give as many bytes as they take, so the output ends at out + in.size() and the
// final step adds none; size is needed only by the calls. When decrypting, that final step is what
// compares the tag.
bool Process(const Cipher& cipher, std::string_view associated, std::string_view in, uint8_t* out) {
  int size = 0;
  // A null target marks the input as associated data. Empty input is skipped as a success, and
  // longer input than an int can count is refused.
  const auto update = [&](uint8_t* to, std::string_view from) {
    return from.empty() || (from.size() <= INT_MAX &&
                            EVP_CipherUpdate(cipher.get(), to, &size, In(from), from.size()));
  };
  return update(nullptr, associated) && update(out, in) &&
         EVP_CipherFinal_ex(cipher.get(), out + in.size(), &size) > 0;
}

}  // namespace

std::string RandomBytes(size_t count) {
  std::string bytes(count, 0);
  base::FillRandom({Out(bytes), count});
  return bytes;
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
  // Differing sizes give false before CRYPTO_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }
std::string Sha512(std::string_view data) { return Digest(EVP_sha512(), data); }

std::string HmacSha256(std::string_view key, std::string_view data) {
  std::string mac(kKeySize, 0);
  Require(HMAC(EVP_sha256(), key.data(), key.size(), In(data), data.size(), Out(mac), nullptr));
  return mac;
}

// The inner HMAC, keyed by the salt, extracts; the outer one expands, and its final byte is the
// block counter. An info of "ab" makes the expanded message 61 62 01.
std::string DeriveKey(std::string_view secret, std::string_view salt, std::string_view info) {
  // A key is as long as the hash, so the expansion is a single block.
  return HmacSha256(HmacSha256(salt, secret), std::string(info) + '\x01');
}

Result<std::string> Scrypt(std::string_view password, std::string_view salt, int workFactor) {
  const uint64_t cost = uint64_t{1} << workFactor;
  // With r = 8 the table takes cost KiB, and the 16 KiB on top leave room for the working blocks.
  // Work factor 18 gives a cost of 262144, a table of 256 MiB and a limit of 262160 KiB.
  const uint64_t memoryLimit = (cost + 16) * 1024;  // OpenSSL's own is 32 MiB
  std::string key(kKeySize, 0);
  if (EVP_PBE_scrypt(password.data(), password.size(), In(salt), salt.size(), cost, 8, 1,
                     memoryLimit, Out(key), key.size())) {
    return key;
  }
  ERR_clear_error();
  return Fail("scrypt: cannot get the {} MiB of work factor {}", cost / 1024, workFactor);
}

std::string X25519PublicKey(std::string_view secret) {
  std::string point(kKeySize, 0);
  // Goes in as the room in the buffer and comes back as the bytes written.
  size_t size = point.size();
  Require(EVP_PKEY_get_raw_public_key(PrivateKey(secret).get(), Out(point), &size));
  return point;
}

std::optional<std::string> X25519(std::string_view secret, std::string_view point) {
  const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, In(point), point.size()));
  // The context holds its own reference to the key, so the temporary PrivateKey may be freed at
  // the end of this statement.
  const Owned<EVP_PKEY_CTX, &EVP_PKEY_CTX_free> exchange(
      EVP_PKEY_CTX_new(PrivateKey(secret).get(), nullptr));
  // A point that is not 32 bytes long gives no peer and throws here, unlike a point of low order,
  // which gives nothing below.
  Require(peer && exchange && EVP_PKEY_derive_init(exchange.get()) > 0);
  std::string shared(kKeySize, 0);
  size_t size = shared.size();
  if (EVP_PKEY_derive_set_peer(exchange.get(), peer.get()) <= 0 ||
      EVP_PKEY_derive(exchange.get(), Out(shared), &size) <= 0) {
    return Refused();
  }
  return shared;
}

// Five bytes of plain text give 21: the cipher text, then the tag from offset 5. A key or nonce of
// a wrong size throws, whereas Open gives nothing. The tag exists only once Process has finished.
std::string Seal(Aead aead, std::string_view key, std::string_view nonce, std::string_view plain,
                 std::string_view associated) {
  std::string sealed(plain.size() + kTagSize, 0);
  const Cipher cipher = Begin(aead, true, key, nonce);
  Require(cipher && Process(cipher, associated, plain, Out(sealed)) &&
          EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize,
                              Out(sealed) + plain.size()) > 0);
  return sealed;
}

std::optional<std::string> Open(Aead aead, std::string_view key, std::string_view nonce,
                                std::string_view sealed, std::string_view associated) {
  const Cipher cipher = Begin(aead, false, key, nonce);
  // The size check must precede the subtraction below, which would wrap around for input shorter
  // than a tag. Input of 20 bytes splits into 4 of cipher text and 16 of tag.
  if (!cipher || sealed.size() < kTagSize) return Refused();
  std::string plain(sealed.size() - kTagSize, 0);
  std::string tag(sealed.substr(plain.size()));
  Require(EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, tag.data()) > 0);
  // Process writes the plain text before the tag is compared, so on a mismatch the buffer is
  // dropped and not handed out.
  if (!Process(cipher, associated, sealed.substr(0, plain.size()), Out(plain))) return Refused();
  return plain;
}

}  // namespace marrowgate::ciphers
