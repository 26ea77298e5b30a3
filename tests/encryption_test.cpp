/*
 * Starts the collector on plain and on encrypted configuration files, under the store types
 * "standard" and "sops", and checks what it reads, what it refuses and what it leaves on disk. The
 * Encryption fixture gives each test a directory and a set of age keys, and Start joins the
 * settings for those keys to the test's own. ExpectStart and ExpectRefusal both work on c.yaml in
 * that directory, so a test writes that file first.
 */
#include "testkit/encryption.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/collector.h"
#include "testkit/snmp_files.h"
#include "testkit/snmpd.h"

namespace marrowgate {
namespace {

using testing::HasSubstr;
using testkit::Collector;

// One entry acts through the environment, the other through the file layer.
constexpr std::string_view kConfig =
    "JZ_METRICS_INTERVAL: 4321\n"
    "processor.pool.size: 3\n";

class Encryption : public testing::Test {
 protected:
  Collector Start(const std::string& type, base::Environment settings = {}) const {
    // Merging leaves existing entries alone, so what the caller passes, such as PATH, wins over
    // the key settings.
    settings.merge(keys_.ConfigSettings(type));
    return Collector(testkit::WithoutSnmp(settings), {"-c", dir_.Path("c.yaml")});
  }

  void ExpectStart(const std::string& type) const {
    Collector talvenor = Start(type);
    EXPECT_TRUE(talvenor.WaitForOutput("JZ_METRICS_INTERVAL=4321"));
    EXPECT_TRUE(talvenor.WaitForOutput("JZ_PROCESSOR_POOL_SIZE=3"));
    EXPECT_EQ(talvenor.Terminate(), 0);
  }

  void ExpectRefusal(const std::string& type, const std::string& message) const {
    const std::string before = dir_.Read("c.yaml");
    // PATH names just the test's directory, which holds no sops program, so a start that needs the
    // tool cannot find it.
    Collector talvenor = Start(type, {{"PATH", dir_.Path()}});
    EXPECT_EQ(talvenor.Wait(), 1);
    EXPECT_THAT(talvenor.Stderr(), HasSubstr(message));
    EXPECT_EQ(dir_.Read("c.yaml"), before);
  }

  testkit::TempDir dir_;
  testkit::AgeKeys keys_;
};

TEST_F(Encryption, APlainConfigurationIsEncryptedByTheFirstStartAndReadByTheNext) {
  const std::string path = dir_.Write("c.yaml", kConfig);
  // The mode is set by hand so that the check at the end shows whether the rewritten file kept it.
  chmod(path.c_str(), 0640);
  // The order of these starts matters. The refused one must leave the plain text for the next,
  // which encrypts it, and the one after that has to read the encrypted file.
  ExpectRefusal("sops", "exit status 127 ('sops' not installed or not in $PATH)");
  ExpectStart("standard");
  ExpectStart("standard");
  EXPECT_EQ(keys_.Decrypt(dir_.Read("c.yaml")), kConfig);
  EXPECT_EQ(testkit::ModeOf(path), 0640);
  // The file is in the standard format by now, so the refusal is about its type and no longer
  // about the tool.
  ExpectRefusal("sops", "requested store type does not match file type");
}

TEST_F(Encryption, ASopsConfigurationNeedsNoToolButTheRightKey) {
  dir_.Write("c.yaml", keys_.Sops(kConfig));
  ExpectStart("sops");
  // A new AgeKeys is another identity, while Start still hands out the settings of keys_.
  dir_.Write("c.yaml", testkit::AgeKeys().Sops(kConfig));
  ExpectRefusal("sops", "no identity matched any of the recipients");
}

TEST_F(Encryption, ASupportBundleHoldsThePlainTextAndLeavesTheFileEncrypted) {
  const std::string encrypted = keys_.Sops("secret: plain\n");
  dir_.Write("c/d.yaml", encrypted);
  Collector talvenor(keys_.ConfigSettings("sops"), {"-s", "-sl", dir_.MakeDir("l"), "-sc",
                                                    dir_.Path("c"), "-so", dir_.Path("out")});
  ASSERT_EQ(talvenor.Wait(), 0);
  const std::string bundle = base::WalkFiles(dir_.Path("out")).value().at(0);
  // Paths in the bundle start with the last part of the directory given: c/d.yaml is stored as
  // configs/c/d.yaml.
  EXPECT_EQ(testkit::RunCommand({"tar", "xzOf", bundle, "configs/c/d.yaml"}), "secret: plain\n");
  EXPECT_EQ(dir_.Read("c/d.yaml"), encrypted);
}

TEST_F(Encryption, AnEncryptedConfigurationUnlocksEncryptedDeviceFiles) {
  const testkit::Snmpd agent("rocommunity hush-hush 127.0.0.1");
  for (const std::string type : {"standard", "sops"}) {
    SCOPED_TRACE(type);
    const auto sealed = [&](const std::string& yaml) {
      return type == "sops" ? keys_.Sops(yaml) : keys_.Encrypt(yaml);
    };
    const testkit::SnmpFiles files(testkit::SnmpFiles::kStarter);
    files.Write("defaults/device.yml", sealed(fmt::format("default: {{port: {}}}", agent.Port())));
    files.Write("devices/devices.yml",
                sealed("one: {ip: 127.0.0.1, version: 2c, communities: [hush-hush], "
                       "device_groups: [network_device]}"));
    // All three files are sealed with the same keys, but the keys for the device files are named
    // only inside this one, so it must be decrypted first. Argument {0} is the common prefix of
    // the four settings.
    dir_.Write("c.yaml", sealed(fmt::format("{0}_ENABLE: true\n"
                                            "{0}_TYPE: {1}\n"
                                            "{0}_PRIVATE_KEY_FILE_PATH: {2}\n"
                                            "{0}_PUBLIC_KEY: {3}\n",
                                            "JZ_INPUT_SNMP_DEVICE_DEFINITIONS_SECURE_STORE", type,
                                            keys_.PrivateKeyFile(), keys_.PublicKey())));

    base::Environment settings = keys_.ConfigSettings(type);
    settings["JZ_LOGGER_LEVEL"] = "debug";
    Collector talvenor(files.Settings(settings), {"-c", dir_.Path("c.yaml")});
    // Discovery needs the port from one sealed device file and the community from the other, so
    // this message shows that both were decrypted.
    EXPECT_TRUE(talvenor.WaitForOutput("completed discovery for device"));
    EXPECT_EQ(talvenor.Terminate(), 0);
    for (const char* secret : {"hush-hush", "AGE-SECRET-KEY"})
      EXPECT_THAT(talvenor.Stdout() + talvenor.Stderr(), testing::Not(HasSubstr(secret)));
  }
}

}  // namespace
}  // namespace marrowgate
