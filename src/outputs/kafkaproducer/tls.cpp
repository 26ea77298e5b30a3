/*
 * Builds the TLS part of the librdkafka settings and loads the client's private key. TlsProperties
 * goes in stages: the checks on the broker, then the CA file, then the client's certificate and
 * key, returning early where a stage's files are not set. The files it uses are read and parsed
 * here first, so that a bad one is reported with its own message.
 */
#include "outputs/kafkaproducer/tls.h"

#include <cstdlib>
#include <optional>

#include <openssl/x509.h>

#include "base/files.h"
#include "base/text.h"
#include "http/httpclient/pem.h"

namespace marrowgate::kafkaproducer {
namespace {

// The library takes either the system's roots or ours, so ours include them.
std::string SystemRoots() {
  // The variable that OpenSSL itself consults wins over its built-in path. A file that cannot be
  // read adds nothing and is no error.
  const char* chosen = std::getenv(X509_get_default_cert_file_env());
  return base::ReadFile(chosen ? chosen : X509_get_default_cert_file()).value_or("");
}

// Gives the key, once it is known to fit the certificate.
Result<std::string> LoadX509KeyPair(const Conf& conf) {
  ASSIGN_OR_RETURN(const std::string certificate, base::ReadFile(conf.TLSCertFile),
                   "failed to read cert file ({})", conf.TLSCertFile);
  ASSIGN_OR_RETURN(std::string key, LoadPrivateKey(conf.TLSKeyFile, conf.TLSKeyPassword),
                   "could not parse private key ({})", conf.TLSKeyFile);
  RETURN_IF_ERROR(httpclient::ParseKeyPair(certificate, key));
  return key;
}

}  // namespace

Result<Properties> TlsProperties(const Conf& conf) {
  const bool verify = !conf.TLSInsecureSkipVerify;
  Properties properties = {{"enable.ssl.certificate.verification", verify ? "true" : "false"},
                           {"ssl.endpoint.identification.algorithm", verify ? "https" : "none"}};
  if (conf.TLSCaFile.empty()) return properties;

  // Read and checked even when verification is off, so a bad CA file fails either way.
  ASSIGN_OR_RETURN(const std::string authority, base::ReadFile(conf.TLSCaFile));
  if (httpclient::ParseCertificates(authority).empty()) {
    return Fail("unable to append CA cert to pool: {}", conf.TLSCaFile);
  }
  // The line break keeps the last END line apart from the next BEGIN line if the CA file does not
  // end with one.
  properties["ssl.ca.pem"] = authority + "\n" + SystemRoots();
  if (conf.TLSCertFile.empty() || conf.TLSKeyFile.empty()) return properties;

  // The key is passed on already decrypted, so the library needs no passphrase.
  ASSIGN_OR_RETURN(properties["ssl.key.pem"], LoadX509KeyPair(conf),
                   "could not load private key. Quillspan only supports PEM keys. If encrypted, "
                   "Quillspan only supports PKCS8");
  properties["ssl.certificate.location"] = conf.TLSCertFile;  // only a file may hold a chain
  return properties;
}

Result<std::string> LoadPrivateKey(const std::string& path, const std::string& passphrase) {
  ASSIGN_OR_RETURN(std::string pem, base::ReadFile(path), "failed to read key file");
  const std::optional<httpclient::PemBlock> block = httpclient::FirstPemBlock(pem);
  if (!block) return Fail("failed to parse PEM block");
  // The order matters, because both encrypted kinds also contain PRIVATE KEY and would pass the
  // last test. That test lets a type such as EC PRIVATE KEY through unchanged, and refuses a file
  // that starts with a CERTIFICATE block.
  if (block->Type == "ENCRYPTED PRIVATE KEY") {
    ASSIGN_OR_RETURN(pem, httpclient::DecryptPrivateKey(pem, passphrase),
                     "could not decrypt private key with provided password "
                     "(JZ_OUTPUT_KAFKA_TLS_KEY_PASSPHRASE)");
  } else if (block->Type == "RSA PRIVATE KEY" && base::Contains(block->Content, "DEK-Info:")) {
    return Fail(
        "unsupported: PKCS1 encrypted keys ('RSA PRIVATE KEY' with DEK-Info header) are not "
        "supported");
  } else if (!base::Contains(block->Type, "PRIVATE KEY")) {
    return Fail(
        "unknown private key file. It must be a pem file, and the first section must be the "
        "private key");
  }
  return pem;
}

}  // namespace marrowgate::kafkaproducer
