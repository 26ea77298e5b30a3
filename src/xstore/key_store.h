#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/guarded.h"

namespace marrowgate::xstore {

struct KeyOpts {
  std::string Password;   ///< of the private key file; empty if that is plain
  std::string PublicKey;  ///< used instead of `PublicKeyFile`
  std::string PrivateKeyFile;
  std::string PublicKeyFile;
  bool CreateKeyStore = false;  ///< generate the pair if neither file exists
};

struct KeyTexts {
  std::string PublicKey;   ///< the age recipient
  std::string PrivateKey;  ///< the age identity
};

inline constexpr std::string_view ErrNotInitialized = "keyPair not initialized";

/// One age key pair, and whole files encrypted with it. Any number of threads may share it.
class KeyStore {
 public:
  /// Reads nothing.
  explicit KeyStore(KeyOpts opts);

  /// Loads the pair, or generates it if the options allow. Until it has succeeded, the getters and
  /// the two operations on bytes fail with `ErrNotInitialized`.
  Result<> Initialize();

  /// Does nothing if either key file exists. Creates no directory.
  Result<> GenerateKeys();

  Result<KeyTexts> Keys() const;
  Result<std::string> PublicKey() const;
  Result<std::string> PrivateKey() const;
  Result<std::string> KeyPassword() const;
  Result<std::string> PrivateKeyFile() const;

  /// Unlike the two above, fails if it is empty.
  Result<std::string> PublicKeyFile() const;

  /// Whether the file is age-encrypted.
  Result<bool> CheckFile(const std::string& path) const;

  Result<std::string> EncryptFileBytes(std::string_view plain) const;
  Result<std::string> DecryptFileBytes(const std::string& path) const;

  /// Both replace the file whole or not at all, and keep its mode.
  Result<> EncryptFile(const std::string& path);
  Result<> DecryptFile(const std::string& path);

 private:
  struct State {
    KeyTexts Keys;
    bool Initialized = false;
  };

  const KeyOpts opts_;
  base::SharedGuarded<State> state_;
};

/// The content of a file that is about to be decrypted, with the errors of that step.
Result<std::string> ReadForDecryption(const std::string& path);

}  // namespace marrowgate::xstore
