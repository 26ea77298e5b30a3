/*
 * Reads certificates and private keys from PEM text with OpenSSL, checks that a pair belongs
 * together, and writes a key without encryption. OpenSSL's objects are held by owners that free
 * them. Failed parsing leaves entries in the thread's error queue, where a later TLS call could
 * take them for its own, so the queue is cleared after parsing.
 */
#include "http/httpclient/pem.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace marrowgate::httpclient {
namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

Bio Reader(std::string_view pem) {
  // The BIO does not copy the text, which must outlive it. An empty view may hold a null pointer,
  // which OpenSSL rejects, hence the literal.
  return {BIO_new_mem_buf(pem.empty() ? "" : pem.data(), static_cast<int>(pem.size())), BIO_free};
}

// Given no passphrase at all, the library would ask for one on the terminal.
void* Passphrase(const char* text) { return const_cast<char*>(text); }

std::shared_ptr<EVP_PKEY> ParseKey(std::string_view pem, const char* passphrase) {
  EVP_PKEY* key = PEM_read_bio_PrivateKey(Reader(pem).get(), {}, {}, Passphrase(passphrase));
  ERR_clear_error();
  // On failure this holds null, which callers test for; EVP_PKEY_free accepts null.
  return {key, EVP_PKEY_free};
}

}  // namespace

std::optional<PemBlock> FirstPemBlock(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  const size_t begin = pem.find(kBegin);
  if (begin == pem.npos) return {};
  pem.remove_prefix(begin + kBegin.size());
  const std::string_view type = pem.substr(0, pem.find("-----"));
  // The END line must name the same type. If the first block lacks it, the result is nothing, even
  // if a complete block of another type follows.
  const size_t end = pem.find(fmt::format("-----END {}-----", type));
  if (end == pem.npos) return {};
  return PemBlock{type, pem.substr(0, end)};
}

Certificates ParseCertificates(std::string_view pem) {
  Certificates certificates;
  const Bio reader = Reader(pem);
  // Stops once a read takes nothing more from the buffer. With one certificate of 900 bytes,
  // `left` is 900, then 0 after it is read; one more read finds nothing, and 0 equals 0. A broken
  // block is consumed as well, so the loop moves past it.
  for (size_t left = 0; BIO_ctrl_pending(reader.get()) != left;) {
    left = BIO_ctrl_pending(reader.get());
    if (X509* certificate = PEM_read_bio_X509(reader.get(), {}, {}, Passphrase(""))) {
      // Reads its extensions now, while it has one owner: sessions on other threads share it, and
      // OpenSSL would fill that cache on first use without a lock that those readers take.
      X509_check_purpose(certificate, -1, 0);
      certificates.emplace_back(certificate, X509_free);
    }
  }
  ERR_clear_error();
  return certificates;
}

Result<KeyPair> ParseKeyPair(std::string_view certPem, std::string_view keyPem) {
  KeyPair pair{ParseCertificates(certPem), ParseKey(keyPem, "")};
  if (pair.Chain.empty()) return Fail("tls: failed to find any certificate in certificate input");
  if (!pair.Key) return Fail("tls: failed to parse private key");
  // Looks only at the first certificate, so the key's own has to lead the chain. The check for an
  // empty chain must come before.
  if (X509_check_private_key(pair.Chain[0].get(), pair.Key.get()) == 1) return pair;
  ERR_clear_error();
  return Fail("tls: private key does not match public key");
}

// The passphrase is used only if the key is encrypted; a plain key is accepted with any.
Result<std::string> DecryptPrivateKey(std::string_view pem, const std::string& passphrase) {
  const std::shared_ptr<EVP_PKEY> key = ParseKey(pem, passphrase.c_str());
  if (!key) return Fail("incorrect password or damaged key");
  const Bio writer(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is given, which is what leaves the output unencrypted.
  if (!PEM_write_bio_PKCS8PrivateKey(writer.get(), key.get(), {}, {}, 0, {}, {})) {
    return Fail("the key has no PKCS #8 form");
  }
  char* text = nullptr;
  const long size = BIO_get_mem_data(writer.get(), &text);
  // The text belongs to the writer and is freed with it, so it is copied out.
  return std::string(text, size);
}

}  // namespace marrowgate::httpclient
