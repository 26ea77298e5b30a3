/*
 * Keeps the records of one file as a whole JSON or YAML document, encrypted if there is a key
 * store and plain otherwise. `Prepare` comes before the first `Load` and may encrypt the file in
 * place, so the node takes the file's version only afterwards. `Load` passes the parsed tree to
 * the node's callback, and `Write` gets the full new tree from the node and replaces the file.
 */
#include "base/files.h"
#include "xstore/document.h"
#include "xstore/file_kind.h"
#include "xstore/recordstore/store_file.h"

namespace marrowgate::recordstore {
namespace {

class DefaultFile final : public StoreFile {
 public:
  using StoreFile::StoreFile;

  Result<> Prepare() override {
    const std::string& path = opts_.FSPath;
    if (keys_) {
      // Only a failure matters here; the answer is not used.
      RETURN_IF_ERROR(keys_->CheckFile(path), "defaultNode initialize during encryption check");
      // A file that can't be read counts as not plain and is left alone. The test also keeps
      // encrypted files from being encrypted twice.
      if (opts_.Keys.CreateKeyStore && base::ReadFile(path).map(xstore::IsPlain).value_or(false))
        RETURN_IF_ERROR(keys_->EncryptFile(path), "defaultNode initialize encrypting file");
    }
    // Without keys, this is the only check that the file is there.
    RETURN_IF_ERROR(FileVersion::Of(path), "defaultNode: Initialize");
    return {};
  }

  Result<> Load(const Decode& decode) const override {
    // With keys, a file that is still plain fails here, since decryption refuses it.
    ASSIGN_OR_RETURN(const std::string text,
                     keys_ ? keys_->DecryptFileBytes(opts_.FSPath) : base::ReadFile(opts_.FSPath),
                     "defaultNode loadCache: could not decrypt cache file");
    if (opts_.Format == StoreFormat::Invalid)
      return Fail("defaultNode loadCache: invalid SecretStore format");
    RETURN_IF_ERROR(xstore::ParseDocument(text, opts_.Format).and_then(decode),
                    "defaultNode loadCache: could not unmarshal {} cache file",
                    String(opts_.Format));
    return {};
  }

  // The other fields of `change` aren't needed, because `WholeFile` already includes the new or
  // deleted key. Marshalling and encryption finish before the file is touched, so their errors
  // leave it as it was.
  Result<> Write(const Change& change) override {
    const auto emit = [&](const base::Yaml& all) {
      return xstore::EmitDocument(all, opts_.Format);
    };
    ASSIGN_OR_RETURN(const std::string text, change.WholeFile(opts_.Format).and_then(emit),
                     "defaultNode write: {} marshal", String(opts_.Format));
    const Result<std::string> content = keys_ ? keys_->EncryptFileBytes(text) : text;
    if (!content) return Fail("defaultNode write: encrypting content {}", content.error());
    if (const Result<> written = base::ReplaceFile(opts_.FSPath, *content, 0600); !written)
      return Fail("defaultNode write: writing to {} {}", opts_.FSPath, written.error());
    return {};
  }
};

}  // namespace

std::unique_ptr<StoreFile> NewDefaultFile(Opts opts, std::shared_ptr<xstore::KeyStore> keys) {
  return std::make_unique<DefaultFile>(std::move(opts), std::move(keys));
}

}  // namespace marrowgate::recordstore
