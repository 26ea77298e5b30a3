/*
 * Tests encrypted configuration on files in a temporary directory, with settings passed through
 * environment variables. ScopedEnvironment objects hold those variables, so the place where each
 * is declared matters: a call sees only what is in force at that point, and a later object is laid
 * over an earlier one. The cases cover export and undo, error messages, default key paths, the
 * log, and the decryption of a tree.
 */
#include "conf/encrypt/encrypt.h"

#include <unistd.h>

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/encryption.h"
#include "testkit/results.h"

namespace marrowgate::encrypt {
namespace {

using testing::HasSubstr;
using testkit::ErrorOf;
using testkit::Must;
using testkit::ScopedEnvironment;

constexpr auto kApp = base::AppName::Talvenor;

// GoogleTest builds a new fixture for each test, so every test starts with its own directory and
// keys.
class EncryptedConfig : public testing::Test {
 protected:
  testkit::TempDir dir_;
  testkit::AgeKeys keys_;
};

TEST_F(EncryptedConfig, ExportsOnlyWhatTheEnvironmentLacks) {
  // The quotes make '007' a YAML string, and the check below expects its zeros to survive.
  const std::string path = dir_.Write("c.yaml", keys_.Sops("{ENCRYPT_NEW: '007', ENCRYPT_SET: b}"));
  // The settings are not in place yet, so this gives the empty function, which converts to false.
  EXPECT_FALSE(Must(TryEncryptedConfig(kApp, path)));
  const ScopedEnvironment on(keys_.ConfigSettings("SoPs"));
  // Set, but to nothing. EmptyVariable::Keep counts that as present, so neither the export nor the
  // undo touches it.
  const ScopedEnvironment present(base::Environment{{"ENCRYPT_SET", ""}});
  const conf::UndoExport undo = Must(TryEncryptedConfig(kApp, path));
  EXPECT_STREQ(getenv("ENCRYPT_NEW"), "007");
  undo();
  EXPECT_EQ(getenv("ENCRYPT_NEW"), nullptr);
  EXPECT_STREQ(getenv("ENCRYPT_SET"), "");
}

TEST_F(EncryptedConfig, NamesWhatIsWrong) {
  const ScopedEnvironment on(keys_.ConfigSettings(""));
  const std::string nested = dir_.Write("c.yaml", keys_.Encrypt("a: {b: c}"));
  // Each case lays its variables over the working settings. The last two change none: one passes
  // the directory itself, and the other fails because a nested mapping cannot be exported.
  const std::tuple<base::Environment, std::string, std::string> cases[] = {
      {{{"JZ_CONFIG_ENCRYPT_ENABLE", "yes"}}, nested, "parsing encrypted config enable flag: "},
      {{{"JZ_CONFIG_ENCRYPT_TYPE", "Aes"}},
       nested,
       "invalid JZ_CONFIG_ENCRYPT_TYPE: expected 'sops' or 'standard', got \"Aes\""},
      {{{"JZ_CONFIG_ENCRYPT_PRIVATE_KEY_FILE_PATH", dir_.Path("absent")}},
       nested,
       "initializing the encrypted definition store: reading age private key file: "},
      {{}, dir_.Path(), dir_.Path() + " must be a regular file"},
      {{}, nested, "unmarshalling encrypted config: "},
  };
  for (const auto& [variables, path, message] : cases) {
    const ScopedEnvironment changed(variables);
    EXPECT_THAT(ErrorOf(TryEncryptedConfig(kApp, path)), testing::StartsWith(message));
  }
}

TEST_F(EncryptedConfig, HasDefaultKeyFilesAndPrintsNoSecret) {
  // Printing is on, so a password read through GetAndPrint would show up in the log and fail the
  // last check.
  const ScopedEnvironment on({{"JZ_CONFIG_ENCRYPT_ENABLE", "1"},
                              {"JZ_CONFIG_ENCRYPT_PASSWORD", "sesame"},
                              {"JZ_CONFIG_ENCRYPT_PRINT_STARTUP_VALUES", "true"}});
  const testkit::CapturedLog log;
  logger::ReplaceGlobal(log.Logger());
  const xstore::KeyOpts opts = Must(NewDecryptionObject(kApp)).value().Opts;
  EXPECT_EQ(opts.Password, "sesame");
  EXPECT_EQ(opts.PrivateKeyFile, "/etc/marrowgate/talvenor/.age/key.age");
  EXPECT_EQ(opts.PublicKeyFile, "/etc/marrowgate/talvenor/.age/public-age-keys.txt");
  // This application has a fixed directory, not one formed from its name.
  EXPECT_EQ(PrivateKeyPath(base::AppName::KestralePelmora), "/etc/pelmora/app/.age/key.age");
  EXPECT_EQ(log.Count("JZ_CONFIG_ENCRYPT_ENABLE set to '1'"), 1);
  EXPECT_EQ(log.Count("sesame"), 0);
}

TEST_F(EncryptedConfig, DecryptTreeTakesBothKindsAndStaysInside) {
  const std::string age = keys_.Encrypt("a: 1\n");
  dir_.Write("tree/a", age);
  dir_.Write("tree/sub/b", keys_.Sops("b: 2"));
  dir_.Write("tree/c", "plain");
  // The link leads to an encrypted file beside the tree, whose content must be the same at the
  // end.
  ASSERT_EQ(symlink(dir_.Write("outside", age).c_str(), dir_.Path("tree/link").c_str()), 0);

  Must(DecryptTree(dir_.Path("tree")));
  EXPECT_EQ(dir_.Read("tree/a"), age) << "no key is configured";
  // A public key alone is half a configuration, which is an error, whereas no key at all was
  // accepted above.
  const ScopedEnvironment half(base::Environment{{"JZ_CONFIG_ENCRYPT_PUBLIC_KEY", "age1"}});
  EXPECT_THAT(ErrorOf(DecryptTree(dir_.Path("tree"))), HasSubstr("settings are missing; need"));

  // The type is "standard", yet the SOPS file must be decrypted too, since DecryptTree goes by
  // content.
  const ScopedEnvironment all(keys_.ConfigSettings("standard"));
  Must(DecryptTree(dir_.Path("tree")));
  EXPECT_EQ(dir_.Read("tree/a") + dir_.Read("tree/sub/b") + dir_.Read("tree/c"),
            "a: 1\nb: 2\nplain");
  EXPECT_EQ(dir_.Read("outside"), age);
}

}  // namespace
}  // namespace marrowgate::encrypt
