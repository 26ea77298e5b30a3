/*
 * Reads certificates and keys from PEM files into a TlsConfig and later applies it to OpenSSL
 * contexts. The two builder functions do the file reading and report its errors; ApplyTo then
 * works from memory and can serve many connections. Certificate stores are shared by reference
 * count, and configurations without roots of their own use one store for the whole process.
 */
#include "http/httpclient/tls_config.h"

#include <openssl/ssl.h>

#include "base/files.h"
#include "base/safepath.h"

namespace marrowgate::httpclient {
namespace {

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
  // The identity is assigned last, so a file that cannot be read leaves the earlier one in place.
  ASSIGN_OR_RETURN(identity_, ParseKeyPair(certPem, keyPem));
  return {};
}

bool TlsConfig::ApplyTo(SSL_CTX* context) const {
  bool ok = SSL_CTX_set_min_proto_version(context, requireTls13_ ? TLS1_3_VERSION : TLS1_2_VERSION);
  if (!skipVerification_) {
    // The set1 call takes its own reference, so the context and this configuration can each
    // release the store independently.
    ok = ok && SSL_CTX_set1_verify_cert_store(context, roots_ ? roots_.get() : DefaultRoots());
  }
  const auto& [chain, key] = identity_;
  // No key means that no client certificate is presented. Otherwise the chain must have the
  // client's own certificate first, followed by the intermediates.
  if (!key) return ok;
  ok = ok && SSL_CTX_use_certificate(context, chain[0].get()) == 1;
  for (size_t i = 1; i < chain.size(); ++i) {
    ok = ok && SSL_CTX_add1_chain_cert(context, chain[i].get());
  }
  // The key comes after the certificate because OpenSSL then checks that the two match, and a
  // mismatch makes this fail.
  return ok && SSL_CTX_use_PrivateKey(context, key.get()) == 1;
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
    // A file that cannot be read counts as empty text, so it gives the same error as one without
    // certificates.
    const Certificates more =
        ParseCertificates(base::safepath::ReadFile(params.TLSCACertFilepath).value_or(""));
    if (more.empty()) return Fail("invalid cert.pem file");
    trusted.insert(trusted.end(), more.begin(), more.end());
  }
  // Leaving the roots null when nothing was added lets ApplyTo use the shared system store instead
  // of parsing the bundle again.
  if (!trusted.empty()) config.roots_ = NewRoots(SystemRoots::With, trusted);
  return config;
}

Result<TlsConfig> NewTlsClientConfig(std::string_view caFile) {
  ASSIGN_OR_RETURN(const std::string pem, base::safepath::ReadFile(caFile),
                   "failed to read CA certificate");
  TlsConfig config;
  config.requireTls13_ = true;
  // The store is set even if the file holds no certificate. ApplyTo then does not fall back to the
  // system's roots, and verification fails for every server.
  config.roots_ = NewRoots(SystemRoots::Without, ParseCertificates(pem));
  return config;
}

}  // namespace marrowgate::httpclient
