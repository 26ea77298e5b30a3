/*
 * Creates, checks and loads the public and private age key files named in the options. The private
 * file holds the identity as text or, with a password, that text encrypted under it; reading
 * refuses a file whose form disagrees with whether a password was given. Generation and loading
 * both hand the keys back through the caller's KeyTexts.
 */
#include "xstore/key_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "base/text.h"
#include "xstore/age/age.h"
#include "xstore/file_kind.h"

namespace marrowgate::xstore {
namespace {

Result<> Stat(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return Fail(Error::FromErrno("stat", path));
  return {};
}

Result<> WriteIdentity(const KeyOpts& opts, const std::string& identity) {
  if (opts.Password.empty()) {
    RETURN_IF_ERROR(base::ReplaceFile(opts.PrivateKeyFile, identity, 0600),
                    "writing generated age private key");
    return {};
  }
  ASSIGN_OR_RETURN(const std::string file, age::Encrypt(identity, age::Passphrase{opts.Password}),
                   "creating age private key encryptor");
  RETURN_IF_ERROR(base::ReplaceFile(opts.PrivateKeyFile, file, 0600), "writing encrypted age key");
  return {};
}

Result<std::string> DecryptIdentity(const KeyOpts& opts) {
  ASSIGN_OR_RETURN(const std::string file, base::ReadFile(opts.PrivateKeyFile),
                   "decrypting age private key (ReadFile)");
  // Checked before unlocking, so that a plain key file gets this message and not a decryption
  // error.
  if (!IsAgeEncrypted(file))
    return Fail("age private key file is not encrypted, but a password was provided");
  ASSIGN_OR_RETURN(const age::Payload payload, age::Unlock(file, age::Passphrase{opts.Password}),
                   "decrypting age private key (Decrypt)");
  return payload.Read();
}

Result<std::string> ReadIdentity(const KeyOpts& opts) {
  std::string text;
  if (!opts.Password.empty()) {
    ASSIGN_OR_RETURN(text, DecryptIdentity(opts), "decrypting age private key (decryptKey)");
    return text;
  }
  ASSIGN_OR_RETURN(text, base::ReadFile(opts.PrivateKeyFile), "reading age private key file");
  if (IsAgeEncrypted(text))
    return Fail("age private key file is encrypted, but no password was provided");
  return text;
}

// Other tools write comments above the key.
std::string_view IdentityLine(std::string_view text) {
  // Without the marker, or without a line that starts with the prefix, the text comes back whole;
  // otherwise the first such line does. The result points into the text, which must outlive it.
  if (!base::Contains(text, "# public key: ")) return text;
  for (const std::string_view line : base::Split(text, '\n'))
    if (line.starts_with(age::kIdentityPrefix)) return line;
  return text;
}

}  // namespace

// Finding one of the files is enough to stop, with success and with keys unchanged. A path closed
// by permissions is an error, since a key may lie behind it; other stat failures count as absence,
// as does an empty path.
Result<> GenerateKeyFiles(const KeyOpts& opts, KeyTexts& keys) {
  for (const auto& [half, path] :
       {std::pair("public", opts.PublicKeyFile), std::pair("private", opts.PrivateKeyFile)}) {
    const Result<> found = Stat(path);
    if (found) return {};
    if (found.error().Is(std::errc::permission_denied))
      return Wrap(found.error(), "permissions accessing {} key file", half);
  }

  const auto identity = age::Identity::Generate();
  const KeyTexts made{identity.GetRecipient().String(), identity.String()};
  if (!opts.PublicKeyFile.empty()) {
    if (const Result<> written = base::ReplaceFile(opts.PublicKeyFile, made.PublicKey, 0644);
        !written) {
      return Fail("writing generated age public key:  {}", written.error());
    }
  }
  // The private key is written last, so its failure leaves just the public file to remove.
  if (Result<> written = WriteIdentity(opts, made.PrivateKey); !written) {
    unlink(opts.PublicKeyFile.c_str());  // left alone, it would block every later generation
    return written;
  }
  // Set only after the writing has succeeded, so a failure leaves the caller's keys as they were.
  keys = made;
  return {};
}

Result<> RequireKeyFiles(const KeyOpts& opts) {
  RETURN_IF_ERROR(Stat(opts.PublicKeyFile), "public age key file does not exist");
  RETURN_IF_ERROR(Stat(opts.PrivateKeyFile), "private age key file does not exist");
  return {};
}

Result<> LoadKeyFiles(const KeyOpts& opts, KeyTexts& keys) {
  if (opts.PrivateKeyFile.empty() || (opts.PublicKeyFile.empty() && keys.PublicKey.empty())) {
    return Fail(
        "you must provide a private key file, and at least one of a public key file or a public "
        "key");
  }
  // A key already present is kept and its file is not read, which is how a public key given as
  // text takes the place of a file.
  if (keys.PublicKey.empty()) {
    ASSIGN_OR_RETURN(keys.PublicKey, base::ReadFile(opts.PublicKeyFile), "reading age public key");
  }
  if (keys.PrivateKey.empty()) {
    ASSIGN_OR_RETURN(keys.PrivateKey, ReadIdentity(opts));
  }
  // Both new strings are built before the assignment replaces the old ones, which matters because
  // IdentityLine gives a view into the old private key.
  keys = {std::string(base::Trim(keys.PublicKey)),
          std::string(base::Trim(IdentityLine(keys.PrivateKey)))};
  return {};
}

}  // namespace marrowgate::xstore
