#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

struct evp_pkey_st;
struct x509_st;

namespace marrowgate::httpclient {

using Certificates = std::vector<std::shared_ptr<x509_st>>;

/// A block's type and the text between its BEGIN and END lines, headers included.
struct PemBlock {
  std::string_view Type;
  std::string_view Content;
};

/// The first block that is closed by its own END line, or nothing.
std::optional<PemBlock> FirstPemBlock(std::string_view pem);

/// Blocks that do not parse are skipped.
Certificates ParseCertificates(std::string_view pem);

struct KeyPair {
  Certificates Chain;  ///< the key's own certificate first
  std::shared_ptr<evp_pkey_st> Key;
};

Result<KeyPair> ParseKeyPair(std::string_view certPem, std::string_view keyPem);

/// Gives the key as unencrypted PKCS #8.
Result<std::string> DecryptPrivateKey(std::string_view pem, const std::string& passphrase);

}  // namespace marrowgate::httpclient
