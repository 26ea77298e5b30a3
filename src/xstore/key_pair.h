#pragma once

#include <shared_mutex>
#include <string>

#include "base/error.h"
#include "xstore/enums.h"
#include "xstore/key_store.h"

namespace marrowgate::xstore {

/// What reading a plain file does to it.
enum class IfPlain : bool { Leave, Encrypt };

/// Reads files that may be plain, age-encrypted or SOPS documents in YAML. The store type says
/// which of the two encryptions is expected. Any number of threads may share it.
class KeyPair {
 public:
  explicit KeyPair(KeyOpts opts) : keys_(std::move(opts)) {}

  Result<> Initialize() { return keys_.Initialize(); }

  /// The plain text. Only encrypting to SOPS needs the sops tool.
  Result<std::string> DecryptFileBytes(const std::string& path, StoreType type,
                                       IfPlain ifPlain = IfPlain::Leave);

  /// Replaces an encrypted file by its plain text, and leaves a plain one untouched.
  Result<> DecryptFile(const std::string& path, StoreType type);

 private:
  Result<std::string> Decrypt(const std::string& path, std::string_view content,
                              StoreType type) const;
  Result<> Encrypt(const std::string& path, StoreType type);

  KeyStore keys_;
  std::shared_mutex rewriting_;
};

}  // namespace marrowgate::xstore
