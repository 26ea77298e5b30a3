/*
 * Runs `KeyStore` on real files in a temporary directory and compares it with the `age` command,
 * which must be installed. The tests cover generated, loaded and directly given keys, a password
 * on the private key file, and the exact errors for incomplete settings. Several of them open a
 * second store on the files of the first, to show that keys survive on disk.
 */
#include "xstore/key_store.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/child_process.h"
#include "testkit/encryption.h"
#include "testkit/results.h"

namespace marrowgate::xstore {
namespace {

using testing::StartsWith;
using testkit::ErrorOf;
using testkit::Must;

class KeyStoreTest : public testing::Test {
 protected:
  // Filled by position: password, recipient, private path, public path, create. Reordering the
  // strings in `KeyOpts` would still compile but mix them up here.
  KeyOpts Files(bool create, std::string password = "") const {
    return {std::move(password), "", dir_.Path("key"), dir_.Path("key.pub"), create};
  }

  testkit::TempDir dir_;
};

TEST_F(KeyStoreTest, GeneratedKeysExchangeFilesWithTheAgeTool) {
  KeyStore store(Files(true));
  EXPECT_EQ(ErrorOf(store.Keys()), "keyPair not initialized");
  Must(store.Initialize());
  const KeyTexts keys = Must(store.Keys());
  EXPECT_EQ(dir_.Read("key"), keys.PrivateKey);
  EXPECT_EQ(dir_.Read("key.pub"), keys.PublicKey);
  EXPECT_EQ(testkit::ModeOf(dir_.Path("key")), 0600);
  EXPECT_EQ(testkit::ModeOf(dir_.Path("key.pub")), 0644);

  // age encrypts in chunks of 64 KiB. These sizes give an empty payload, exactly one full chunk
  // (64 * 1024 = 65,536), and one byte more, which needs a second chunk.
  for (const size_t size : {0, 65'536, 65'537}) {
    const std::string plain(size, 'x');
    const std::string ours = dir_.Write("ours", plain);
    // Differs from the 0644 and 0600 that the store passes when it replaces a file, so the check
    // below shows that the file's own mode is kept.
    chmod(ours.c_str(), 0640);
    Must(store.EncryptFile(ours));
    EXPECT_EQ(testkit::RunCommand({"age", "-d", "-i", dir_.Path("key"), ours}), plain);
    Must(store.DecryptFile(ours));
    EXPECT_EQ(dir_.Read("ours"), plain);
    EXPECT_EQ(testkit::ModeOf(ours), 0640);
    // The other direction: the tool encrypts and the store decrypts.
    const std::string theirs = testkit::RunCommand({"age", "-r", keys.PublicKey}, plain);
    EXPECT_EQ(Must(store.DecryptFileBytes(dir_.Write("theirs", theirs))), plain);
  }
}

TEST_F(KeyStoreTest, APasswordProtectsTheIdentity) {
  KeyStore made(Files(true, "sesame"));
  Must(made.Initialize());
  // The key file is itself an age file. The 18 that ends the scrypt line is the base-2 logarithm
  // of the work factor: 2^18 = 262,144.
  EXPECT_THAT(dir_.Read("key"),
              testing::ContainsRegex("^age-encryption.org/v1\n-> scrypt .* 18\n"));
  // Creation is allowed again, yet the existing pair must be loaded and not replaced; equal
  // private keys prove it.
  KeyStore loaded(Files(true, "sesame"));
  Must(loaded.Initialize());
  EXPECT_EQ(Must(loaded.Keys()).PrivateKey, Must(made.Keys()).PrivateKey);
  EXPECT_EQ(ErrorOf(KeyStore(Files(false)).Initialize()),
            "age private key file is encrypted, but no password was provided");
}

TEST_F(KeyStoreTest, LoadsKeysWithLineEndsAndRefusesIncompleteSettings) {
  KeyStore made(Files(true));
  // Writes the files without initializing `made`, so the edits below are first seen by `store`.
  Must(made.GenerateKeys());
  dir_.Write("key", dir_.Read("key") + "\n");
  dir_.Write("key.pub", dir_.Read("key.pub") + " \n");
  KeyStore store(Files(false));
  Must(store.Initialize());
  EXPECT_EQ(Must(store.DecryptFileBytes(dir_.Write("f", Must(store.EncryptFileBytes("x"))))), "x");

  const std::string key = dir_.Path("key");
  const std::string absent = dir_.Path("absent");
  // In the last two cases one file of the pair exists and creation is allowed, which must fail
  // without generating anything.
  const std::pair<KeyOpts, std::string> cases[] = {
      {Files(false, "sesame"),
       "decrypting age private key (decryptKey): age private key file is not encrypted"},
      {{.PrivateKeyFile = key}, "you must provide a private key file, and at least one of"},
      {{.PrivateKeyFile = key, .PublicKeyFile = absent}, "reading age public key: open"},
      {{"", "", absent, dir_.Path("key.pub"), true}, "private age key file does not exist: stat"},
      {{"", "", key, absent, true}, "public age key file does not exist: stat"},
  };
  for (const auto& [opts, message] : cases)
    EXPECT_THAT(ErrorOf(KeyStore(opts).Initialize()), StartsWith(message));
  // A newly made half could not match the existing one, so the missing file must stay missing.
  EXPECT_FALSE(Must(base::FileExists(absent)));
}

TEST_F(KeyStoreTest, AGivenRecipientNeedsNoFile) {
  const testkit::AgeKeys keys;
  KeyStore store({.PublicKey = keys.PublicKey(), .PrivateKeyFile = keys.PrivateKeyFile()});
  EXPECT_EQ(ErrorOf(store.KeyPassword()), ErrNotInitialized);
  Must(store.Initialize());
  EXPECT_EQ(Must(store.PublicKey()), keys.PublicKey());
  EXPECT_EQ(ErrorOf(store.PublicKeyFile()), "keyStore PublicKeyFile: missing public key file path");
}

TEST_F(KeyStoreTest, AFailedGenerationDoesNotBlockTheNext) {
  KeyOpts opts = Files(true);
  // The store creates no directory, so the first attempt fails until `later` exists.
  opts.PrivateKeyFile = dir_.Path("later/key");
  KeyStore store(opts);
  EXPECT_THAT(ErrorOf(store.Initialize()),
              StartsWith("generating keys: writing generated age private key: "));
  dir_.MakeDir("later");
  // The failed attempt must not leave a public key file behind: generation would then skip its
  // work, and the private key would still be missing.
  EXPECT_EQ(ErrorOf(store.Initialize()), "no error");
}

}  // namespace
}  // namespace marrowgate::xstore
