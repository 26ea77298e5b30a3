/*
 * Serves one store file in SOPS form. Reading decrypts the document in this process, while
 * encrypting and editing run the `sops` command on the file in place. `Prepare` comes first, since
 * it may have to encrypt a plain file before `Load` can decrypt it. No contents are kept between
 * calls, so `Load` and `Write` both work on what the file holds at that moment.
 */
#include "base/files.h"
#include "base/text.h"
#include "xstore/document.h"
#include "xstore/file_kind.h"
#include "xstore/recordstore/store_file.h"
#include "xstore/sops/sops.h"
#include "xstore/tool.h"

namespace marrowgate::recordstore {
namespace {

class SopsFile final : public StoreFile {
 public:
  using StoreFile::StoreFile;

  Result<> Prepare() override {
    ASSIGN_OR_RETURN(const std::string content, base::ReadFile(opts_.FSPath),
                     "sopsNode initialize error during encryption check: reading file contents to "
                     "check for SOPS age encryption");
    // `CreateKeyStore` also governs this step: without it a plain file is left as it is. A file
    // that is already encrypted is not encrypted again.
    if (opts_.Keys.CreateKeyStore && xstore::IsPlain(content))
      RETURN_IF_ERROR(Encrypt(), "sopsNode Initialize error");
    return {};
  }

  Result<> Load(const Decode& decode) const override {
    if (opts_.Format == StoreFormat::Invalid) return Fail("invalid SecretStore format");
    // `and_then` skips `decode` when decryption fails, so the decoder is not run on a file that
    // could not be opened.
    RETURN_IF_ERROR(Decrypt().and_then(decode), "sopsNode loadCache error");
    return {};
  }

  Result<> Write(const Change& change) override {
    RETURN_IF_ERROR(Edit(change), "sopsNode write error");
    return {};
  }

 private:
  Result<> Encrypt() const {
    ASSIGN_OR_RETURN(const std::string recipient, keys_->PublicKey(), "sopsNode encrypt error");
    ASSIGN_OR_RETURN(const std::string keyFile, keys_->PrivateKeyFile(), "sopsNode encrypt error");
    // The tool gets the private key as a file path in its environment. Only the public key is an
    // argument.
    return xstore::Bash("sops", {"--encrypt", "--age", recipient, "-i", opts_.FSPath},
                        {.EnvVars = xstore::BaseEnvVars({{"SOPS_AGE_KEY_FILE", keyFile}})});
  }

  Result<base::Yaml> Decrypt() const {
    ASSIGN_OR_RETURN(const std::string identity, keys_->PrivateKey());
    ASSIGN_OR_RETURN(const std::string content, base::ReadFile(opts_.FSPath));
    return xstore::DecryptSopsDocument(content, opts_.Format, identity);
  }

  Result<> Edit(const Change& change) const {
    // These would make the key path name something else, or the document's own metadata.
    constexpr std::string_view kReserved("\"[]\0", 4);
    // The explicit length 4 keeps the NUL in `kReserved`, which a C string constructor would cut
    // off. A key `a"b` would give the path `["a"b"]`, whose quote ends too early.
    if (change.Key == sops::kMetadataKey || change.Key.find_first_of(kReserved) != kReserved.npos)
      return Fail("key {} is not allowed in a SOPS file", base::Quote(change.Key));
    const std::string keyPath = fmt::format("[\"{}\"]", change.Key);

    ASSIGN_OR_RETURN(const xstore::KeyTexts keys, keys_->Keys(), "failed to get keystore keys");
    xstore::BashOpts run{.EnvVars = xstore::BaseEnvVars({{"SOPS_AGE_KEY", keys.PrivateKey},
                                                         {"SOPS_AGE_RECIPIENTS", keys.PublicKey}})};
    const std::string format(String(opts_.Format));
    // The format is spelled out because a JSON store may also hold `.yml` files, so the extension
    // does not settle it.
    std::vector<std::string> arguments = {"--input-type", format, "--output-type", format};
    if (change.Delete) {
      arguments.insert(arguments.end(),
                       {"--age", keys.PublicKey, "--unset", keyPath, "-i", opts_.FSPath});
    } else {
      // Anyone can read a command line, so the record goes to standard input.
      ASSIGN_OR_RETURN(run.Input, RecordAsJson(change), "update value marshalling error");
      // `set` is a subcommand and has to precede the flags, hence the insert at the front.
      arguments.insert(arguments.begin(), "set");
      arguments.insert(arguments.end(), {"--value-stdin", opts_.FSPath, keyPath});
    }
    RETURN_IF_ERROR(xstore::Bash("sops", arguments, run), "sops command failed");
    return {};
  }

  // The value is JSON even for a YAML file: the name `secret` is sent as `"secret"`, quotes
  // included.
  static Result<std::string> RecordAsJson(const Change& change) {
    ASSIGN_OR_RETURN(const base::Yaml record, change.Record(StoreFormat::Json));
    return xstore::EmitDocument(record, StoreFormat::Json);
  }
};

}  // namespace

std::unique_ptr<StoreFile> NewSopsFile(Opts opts, std::shared_ptr<xstore::KeyStore> keys) {
  return std::make_unique<SopsFile>(std::move(opts), std::move(keys));
}

}  // namespace marrowgate::recordstore
