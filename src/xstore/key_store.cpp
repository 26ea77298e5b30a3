/*
 * Encrypts and decrypts with one age key pair, either bytes in memory or whole files in place. The
 * getters and the byte operations go through `Keys()`, which fails until `Initialize` has
 * succeeded; the file operations take the key texts straight from the guarded state. One lock
 * covers both the keys and the files: in-place rewrites hold it exclusively from the first read to
 * the replacement, and `CheckFile` and `DecryptFileBytes` share it, so they don't overlap a
 * rewrite by the same store.
 */
#include "xstore/key_store.h"

#include "base/files.h"
#include "xstore/age/age.h"
#include "xstore/file_kind.h"
#include "xstore/key_files.h"

namespace marrowgate::xstore {
namespace {

// If the check itself fails, the file counts as present, so that the read that follows reports the
// real cause.
bool IsMissing(const std::string& path) { return !base::FileExists(path).value_or(true); }

Result<std::string> Encrypt(std::string_view plain, const KeyTexts& keys) {
  ASSIGN_OR_RETURN(const auto recipient, age::Recipient::Parse(keys.PublicKey),
                   "failed to parse recipient");
  ASSIGN_OR_RETURN(std::string file, age::Encrypt(plain, recipient), "failed to encrypt file");
  return file;
}

// The file is read before the identity is parsed, so a missing file is reported ahead of a bad
// key. Plain content is an error and is not passed through.
Result<std::string> Decrypt(const std::string& path, const KeyTexts& keys) {
  ASSIGN_OR_RETURN(const std::string file, ReadForDecryption(path));
  ASSIGN_OR_RETURN(const auto identity, age::Identity::Parse(keys.PrivateKey),
                   "parsing age identity for file decryption");
  if (!IsAgeEncrypted(file)) return Fail("input file is not age-encrypted");
  ASSIGN_OR_RETURN(const age::Payload payload, age::Unlock(file, identity),
                   "decrypting age encrypted file");
  return payload.Read();
}

}  // namespace

Result<std::string> ReadForDecryption(const std::string& path) {
  if (IsMissing(path)) return Fail("age decryption: file {} does not exist", path);
  ASSIGN_OR_RETURN(std::string content, base::ReadFile(path),
                   "reading age encrypted file content for decryption");
  return content;
}

// `state_` is built from `opts_` because `opts` has been moved from by then. This relies on
// `opts_` being declared first in the class.
KeyStore::KeyStore(KeyOpts opts)
    : opts_(std::move(opts)), state_(State{.Keys = {.PublicKey = opts_.PublicKey}}) {}

Result<> KeyStore::Initialize() {
  const auto state = state_.Lock();
  if (opts_.CreateKeyStore) {
    // Generation does nothing if either file exists, so half a pair gets past it; the next check
    // turns that into an error.
    RETURN_IF_ERROR(GenerateKeyFiles(opts_, state->Keys), "generating keys");
    RETURN_IF_ERROR(RequireKeyFiles(opts_));
  }
  RETURN_IF_ERROR(LoadKeyFiles(opts_, state->Keys));
  // Set last, so that after a failed load the getters still fail and the call can be repeated.
  state->Initialized = true;
  return {};
}

// The temporary lock lasts until the whole expression ends, and so covers the generation.
// `Initialized` stays as it was: the getters still need `Initialize`.
Result<> KeyStore::GenerateKeys() { return GenerateKeyFiles(opts_, state_.Lock()->Keys); }

Result<KeyTexts> KeyStore::Keys() const {
  const auto state = state_.Read();
  if (!state->Initialized) return Fail(ErrNotInitialized);
  return state->Keys;
}

Result<std::string> KeyStore::PublicKey() const {
  return Keys().map([](const KeyTexts& keys) { return keys.PublicKey; });
}

Result<std::string> KeyStore::PrivateKey() const {
  return Keys().map([](const KeyTexts& keys) { return keys.PrivateKey; });
}

Result<std::string> KeyStore::KeyPassword() const {
  // Called only for its error. `opts_` is const and can be read without the lock.
  RETURN_IF_ERROR(Keys());
  return opts_.Password;
}

Result<std::string> KeyStore::PrivateKeyFile() const {
  RETURN_IF_ERROR(Keys());
  return opts_.PrivateKeyFile;
}

Result<std::string> KeyStore::PublicKeyFile() const {
  RETURN_IF_ERROR(Keys());
  if (opts_.PublicKeyFile.empty())
    return Fail("keyStore PublicKeyFile: missing public key file path");
  return opts_.PublicKeyFile;
}

Result<bool> KeyStore::CheckFile(const std::string& path) const {
  const auto notWhileRewritten = state_.Read();
  if (IsMissing(path)) return Fail("age check file: file {} does not exist", path);
  ASSIGN_OR_RETURN(const std::string content, base::ReadFile(path),
                   "reading file contents to check for age encryption");
  return IsAgeEncrypted(content);
}

Result<std::string> KeyStore::EncryptFileBytes(std::string_view plain) const {
  ASSIGN_OR_RETURN(const KeyTexts keys, Keys());
  return Encrypt(plain, keys);
}

Result<std::string> KeyStore::DecryptFileBytes(const std::string& path) const {
  ASSIGN_OR_RETURN(const KeyTexts keys, Keys());
  // `Keys()` has returned a copy and released its own read lock, so the two locks are not nested.
  const auto notWhileRewritten = state_.Read();
  return Decrypt(path, keys);
}

// Content that is already encrypted is not detected and would get a second layer, so callers must
// check first.
Result<> KeyStore::EncryptFile(const std::string& path) {
  const auto state = state_.Lock();
  if (IsMissing(path)) return Fail("age encrpytion: file {} does not exist", path);
  ASSIGN_OR_RETURN(const std::string plain, base::ReadFile(path), "failed to open input file");
  ASSIGN_OR_RETURN(const std::string file, Encrypt(plain, state->Keys),
                   "age encrypting file contents");
  RETURN_IF_ERROR(base::ReplaceFile(path, file, 0644), "writing age encrypted file");
  return {};
}

Result<> KeyStore::DecryptFile(const std::string& path) {
  const auto state = state_.Lock();
  // `Decrypt` would notice this too, but its error would carry the prefix given below.
  if (IsMissing(path)) return Fail("age decryption: file {} does not exist", path);
  ASSIGN_OR_RETURN(const std::string plain, Decrypt(path, state->Keys),
                   "keystore decrypting file bytes");
  RETURN_IF_ERROR(base::ReplaceFile(path, plain, 0600), "keystore writing decrypted file bytes");
  return {};
}

}  // namespace marrowgate::xstore
