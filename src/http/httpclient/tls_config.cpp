#include "http/httpclient/tls_config.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "base/files.h"
#include "base/safepath.h"

namespace marrowgate::httpclient {
namespace {

using Certificates = std::vector<std::shared_ptr<X509>>;

std::unique_ptr<BIO, decltype(&BIO_free)> Reader(const std::string& pem) {
  return {BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free};
}

// Without it the library would ask for a password on the terminal.
int NoPassword(char*, int, int, void*) { return -1; }

// Blocks that do not parse are skipped.
Certificates ParseCertificates(const std::string& pem) {
  Certificates certificates;
  const auto reader = Reader(pem);
  for (size_t left = 0; BIO_ctrl_pending(reader.get()) != left;) {
    left = BIO_ctrl_pending(reader.get());
    if (X509* certificate = PEM_read_bio_X509(reader.get(), nullptr, NoPassword, nullptr)) {
      certificates.emplace_back(certificate, X509_free);
    }
  }
  ERR_clear_error();
  return certificates;
}

enum class SystemRoots : bool { Without, With };

std::shared_ptr<X509_STORE> NewRoots(SystemRoots system, const Certificates& certificates) {
  std::shared_ptr<X509_STORE> roots(X509_STORE_new(), X509_STORE_free);
  if (system == SystemRoots::With) X509_STORE_set_default_paths(roots.get());
  for (const auto& certificate : certificates) X509_STORE_add_cert(roots.get(), certificate.get());
  // A certificate that the operator names is trusted even if it is not self-signed.
  X509_STORE_set_flags(roots.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return roots;
}

// Parsing the system's bundle is slow, so it is done once, and only if TLS is used.
X509_STORE* DefaultRoots() {
  static const std::shared_ptr<X509_STORE> roots = NewRoots(SystemRoots::With, {});
  return roots.get();
}

}  // namespace

Result<> TlsConfig::LoadKeyPair(const std::string& certFile, const std::string& keyFile) {
  ASSIGN_OR_RETURN(const std::string certPem, base::ReadFile(certFile));
  ASSIGN_OR_RETURN(const std::string keyPem, base::ReadFile(keyFile));
  Certificates chain = ParseCertificates(certPem);
  if (chain.empty()) return Fail("tls: no certificate in {}", certFile);
  const std::shared_ptr<EVP_PKEY> key(
      PEM_read_bio_PrivateKey(Reader(keyPem).get(), nullptr, NoPassword, nullptr), EVP_PKEY_free);
  const bool paired = key && X509_check_private_key(chain[0].get(), key.get()) == 1;
  ERR_clear_error();
  if (!key) return Fail("tls: no usable private key in {}", keyFile);
  if (!paired) return Fail("tls: private key does not match public key");
  chain_ = std::move(chain);
  key_ = key;
  return {};
}

bool TlsConfig::ApplyTo(SSL_CTX* context) const {
  bool ok = SSL_CTX_set_min_proto_version(context, requireTls13_ ? TLS1_3_VERSION : TLS1_2_VERSION);
  if (!skipVerification_) {
    ok = ok && SSL_CTX_set1_verify_cert_store(context, roots_ ? roots_.get() : DefaultRoots());
  }
  if (!key_) return ok;
  ok = ok && SSL_CTX_use_certificate(context, chain_[0].get()) == 1;
  for (size_t i = 1; i < chain_.size(); ++i) {
    ok = ok && SSL_CTX_add1_chain_cert(context, chain_[i].get());
  }
  return ok && SSL_CTX_use_PrivateKey(context, key_.get()) == 1;
}

Result<TlsConfig> BuildTlsConfig(const TransportParams& params, std::string_view minVersion) {
  TlsConfig config;
  config.requireTls13_ = minVersion == "1.3";
  config.skipVerification_ = params.TLSEnable && params.TLSSkipVerification;
  Certificates trusted;
  if (!params.ClientCACertFilepath.empty() && !params.ClientCertFilepath.empty() &&
      !params.ClientKeyFilepath.empty()) {
    ASSIGN_OR_RETURN(const std::string pem, base::safepath::ReadFile(params.ClientCACertFilepath));
    RETURN_IF_ERROR(config.LoadKeyPair(params.ClientCertFilepath, params.ClientKeyFilepath));
    trusted = ParseCertificates(pem);
  }
  if (params.TLSEnable && !params.TLSCACertFilepath.empty()) {
    const Certificates more =
        ParseCertificates(base::safepath::ReadFile(params.TLSCACertFilepath).value_or(""));
    if (more.empty()) return Fail("invalid cert.pem file");
    trusted.insert(trusted.end(), more.begin(), more.end());
  }
  if (!trusted.empty()) config.roots_ = NewRoots(SystemRoots::With, trusted);
  return config;
}

Result<TlsConfig> NewTlsClientConfig(std::string_view caFile) {
  ASSIGN_OR_RETURN(const std::string pem, base::safepath::ReadFile(caFile),
                   "failed to read CA certificate");
  TlsConfig config;
  config.requireTls13_ = true;
  config.roots_ = NewRoots(SystemRoots::Without, ParseCertificates(pem));
  return config;
}

}  // namespace marrowgate::httpclient
