#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "http/httpclient/pem.h"

struct ssl_ctx_st;
struct x509_store_st;

namespace marrowgate::httpclient {

/// The TLS settings of an output. Whether a connection uses TLS is decided by its URL alone.
struct TransportParams {
  /// Without it the next two are ignored.
  bool TLSEnable = false;
  bool TLSSkipVerification = false;
  std::string TLSCACertFilepath;

  /// These three count only when all are set.
  std::string ClientCACertFilepath;
  std::string ClientCertFilepath;
  std::string ClientKeyFilepath;
};

/// Whom a client trusts and what it presents, read from the files once. By default it verifies
/// servers against the system's roots and speaks TLS 1.2 or later. Copies are cheap.
class TlsConfig {
 public:
  /// Presents the certificate chain and the key of two PEM files.
  Result<> LoadKeyPair(const std::string& certFile, const std::string& keyFile);

  bool SkipsVerification() const { return skipVerification_; }
  [[nodiscard]] bool ApplyTo(ssl_ctx_st* context) const;

 private:
  friend Result<TlsConfig> BuildTlsConfig(const TransportParams&, std::string_view);
  friend Result<TlsConfig> NewTlsClientConfig(std::string_view);

  bool requireTls13_ = false;
  bool skipVerification_ = false;
  std::shared_ptr<x509_store_st> roots_;  // null for the system's
  KeyPair identity_;
};

/// CA files add to the system's roots. `minVersion` "1.3" refuses TLS 1.2.
Result<TlsConfig> BuildTlsConfig(const TransportParams& params, std::string_view minVersion = "");

/// TLS 1.3, trusting the certificates of this file and no others.
Result<TlsConfig> NewTlsClientConfig(std::string_view caFile);

}  // namespace marrowgate::httpclient
