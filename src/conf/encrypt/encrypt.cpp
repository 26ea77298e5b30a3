/*
 * Reads configuration files that may be encrypted, and decrypts whole trees of them. The key
 * settings come from OptsFromEnv, and each KeyPair is initialized before it decrypts.
 * TryEncryptedConfig builds on TryEncryptedYaml, which checks the switch, reads the plain text and
 * passes the parsed document to a callback. DecryptTree does not ask the switch: it goes by the
 * configured keys and the content of each file.
 */
#include "conf/encrypt/encrypt.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "base/files.h"
#include "base/safepath.h"
#include "xstore/file_kind.h"
#include "xstore/key_pair.h"
#include "xstore/tool.h"

namespace marrowgate::encrypt {
namespace {

constexpr std::string_view kInitializing = "initializing the encrypted definition store";

Result<std::string> ReadEncryptedConfig(base::AppName app, const std::string& path) {
  struct stat status;
  // stat follows links, so a link to a file is accepted here, while one to a directory is refused
  // below.
  if (stat(path.c_str(), &status) != 0) return Fail(Error::FromErrno("stat", path));
  if (S_ISDIR(status.st_mode)) return Fail("{} must be a regular file", path);

  ASSIGN_OR_RETURN(const Decryption decryption, OptsFromEnv(app));
  xstore::KeyPair pair(decryption.Opts);
  RETURN_IF_ERROR(pair.Initialize(), kInitializing);
  auto text = pair.DecryptFileBytes(path, decryption.StoreType, xstore::IfPlain::Encrypt);
  if (!text) return Wrap(xstore::ExplainMissingSops(text.error()), "decrypting encrypted config");
  return text;
}

Result<> DecryptByContent(xstore::KeyPair& pair, const std::string& path) {
  // With an error code, is_symlink reports a failure as false instead of throwing, and such a path
  // goes on to the read.
  if (std::error_code ignored; std::filesystem::is_symlink(path, ignored)) return {};
  ASSIGN_OR_RETURN(const std::string content, base::safepath::ReadFile(path));
  // The content picks the store type, not the configured one, so one tree may hold both kinds. A
  // file that is neither is left as it is.
  if (xstore::IsAgeEncrypted(content)) return pair.DecryptFile(path, xstore::StoreType::Default);
  if (xstore::IsSopsEncrypted(content)) return pair.DecryptFile(path, xstore::StoreType::Sops);
  return {};
}

}  // namespace

Result<std::string> DecryptionProvider::ReadBytes() const {
  xstore::KeyPair pair(Decryption.Opts);
  RETURN_IF_ERROR(pair.Initialize());
  return pair.DecryptFileBytes(Path, Decryption.StoreType);
}

Result<bool> TryEncryptedYaml(base::AppName app, const std::string& path,
                              const std::function<Result<>(const base::Yaml&)>& decode) {
  if (path.empty()) throw std::logic_error("TryEncryptedYaml called with empty confPath");
  ASSIGN_OR_RETURN(const bool enabled, EncryptedConfigEnabled(),
                   "parsing encrypted config enable flag");
  if (!enabled) return false;
  ASSIGN_OR_RETURN(const std::string text, ReadEncryptedConfig(app, path));
  RETURN_IF_ERROR(base::ParseYaml(text).and_then(decode), "unmarshalling encrypted config");
  return true;
}

Result<conf::UndoExport> TryEncryptedConfig(base::AppName app, const std::string& path) {
  conf::UndoExport undo;
  const auto exportAll = [&](const base::Yaml& document) -> Result<> {
    ASSIGN_OR_RETURN(undo, conf::ExportToEnvironment(document, conf::EmptyVariable::Keep));
    return {};
  };
  // With the switch off the callback never runs, and `undo` stays the empty function it started
  // as.
  RETURN_IF_ERROR(TryEncryptedYaml(app, path, exportAll));
  return undo;
}

Result<> DecryptTree(const std::string& directory) {
  // Without an application no default paths are filled in, so an empty field below means that
  // nothing was configured.
  ASSIGN_OR_RETURN(const Decryption decryption, OptsFromEnv(std::nullopt));
  const xstore::KeyOpts& opts = decryption.Opts;
  const bool hasPrivate = !opts.PrivateKeyFile.empty();
  const bool hasPublic = !opts.PublicKeyFile.empty() || !opts.PublicKey.empty();
  if (!hasPrivate && !hasPublic) return {};
  if (!hasPrivate || !hasPublic) {
    return Fail(
        "some encryption settings are missing; need JZ_CONFIG_ENCRYPT_PRIVATE_KEY_FILE_PATH and "
        "either JZ_CONFIG_ENCRYPT_PUBLIC_KEY_FILE_PATH or JZ_CONFIG_ENCRYPT_PUBLIC_KEY, and "
        "JZ_CONFIG_ENCRYPT_PASSWORD if used");
  }
  xstore::KeyPair pair(opts);
  RETURN_IF_ERROR(pair.Initialize(), kInitializing);
  ASSIGN_OR_RETURN(const auto paths, base::WalkFiles(directory));
  // The first failure ends the loop, and files handled before it stay decrypted.
  for (const std::string& path : paths) RETURN_IF_ERROR(DecryptByContent(pair, path));
  return {};
}

}  // namespace marrowgate::encrypt
