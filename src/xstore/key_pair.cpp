/*
 * Tells by content whether a file is plain, then decrypts it through the key store or the SOPS
 * code, or encrypts it through the key store or the sops tool. Both public methods hold rewriting_
 * from before the read until they return, so no call on the same KeyPair can replace a file that
 * another is still working on.
 */
#include "xstore/key_pair.h"

#include <mutex>

#include "base/files.h"
#include "xstore/document.h"
#include "xstore/file_kind.h"
#include "xstore/tool.h"

namespace marrowgate::xstore {

Result<std::string> KeyPair::DecryptFileBytes(const std::string& path, StoreType type,
                                              IfPlain ifPlain) {
  // An error here ends the call before the lock is taken or the file read.
  RETURN_IF_ERROR(keys_.Keys());
  // Two readers that both found the file plain would encrypt it twice.
  std::unique_lock writing(rewriting_, std::defer_lock);
  // Both locks start out open and one is taken below. Calls that leave files alone run side by
  // side; one that may encrypt runs alone.
  std::shared_lock reading(rewriting_, std::defer_lock);
  ifPlain == IfPlain::Encrypt ? writing.lock() : reading.lock();

  ASSIGN_OR_RETURN(std::string content, ReadForDecryption(path));
  if (!IsPlain(content)) return Decrypt(path, content, type);
  // The text read before encryption is what the caller gets, so the new file is not decrypted
  // again. If encryption fails, the caller gets the error instead.
  if (ifPlain == IfPlain::Encrypt) RETURN_IF_ERROR(Encrypt(path, type));
  return content;
}

Result<> KeyPair::DecryptFile(const std::string& path, StoreType type) {
  const std::lock_guard lock(rewriting_);
  // If existence cannot be determined, the read below goes ahead and reports the reason.
  if (!base::FileExists(path).value_or(true)) return Fail("file {} does not exist", path);
  ASSIGN_OR_RETURN(const std::string content, ReadForDecryption(path), "decrypting file bytes");
  if (IsPlain(content)) return {};
  ASSIGN_OR_RETURN(const std::string plain, Decrypt(path, content, type), "decrypting file bytes");
  RETURN_IF_ERROR(base::ReplaceFile(path, plain, 0600), "writing decrypted file bytes");
  return {};
}

Result<std::string> KeyPair::Decrypt(const std::string& path, std::string_view content,
                                     StoreType type) const {
  // Content that is not plain can still be neither form, such as armoured age or encrypted values
  // that have lost their sops section.
  if (!IsAgeEncrypted(content) && !IsSopsEncrypted(content)) {
    return Fail(
        "file {} is cut short or encrypted in an unsupported form: expected binary age, or SOPS in "
        "YAML with an age recipient",
        path);
  }
  // The key store is given the path and not the content, so the caller must still hold the lock. A
  // SOPS document asked for as Default also goes this way and fails there.
  if (type == StoreType::Default) return keys_.DecryptFileBytes(path);
  if (!IsSopsEncrypted(content)) return Fail("requested store type does not match file type");
  ASSIGN_OR_RETURN(const std::string identity, keys_.PrivateKey());
  ASSIGN_OR_RETURN(const base::Yaml plain,
                   DecryptSopsDocument(content, StoreFormat::Yaml, identity));
  return base::EmitYaml(plain);
}

Result<> KeyPair::Encrypt(const std::string& path, StoreType type) {
  if (type == StoreType::Default) return keys_.EncryptFile(path);
  ASSIGN_OR_RETURN(const std::string recipient, keys_.PublicKey());
  return Bash("sops", {"encrypt", "--age", recipient, "-i", path},
              {.EnvVars = BaseEnvVars({{"SOPS_AGE_RECIPIENTS", recipient}})});
}

}  // namespace marrowgate::xstore
