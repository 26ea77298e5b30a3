/*
 * Tests KeyPair, and the YAML reading built on it, with files in a temporary directory. The
 * fixture makes its own age keys, points the options at them and initialises a pair; the tests
 * then write files, read them through the pair, and compare the text, the error message and what
 * is left on disk.
 */
#include "xstore/key_pair.h"

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/encryption.h"
#include "testkit/results.h"
#include "xstore/decrypt_yaml.h"
#include "xstore/document.h"
#include "xstore/tool.h"

namespace marrowgate::xstore {
namespace {

using testing::HasSubstr;
using testing::Pair;
using testkit::ErrorOf;
using testkit::Must;

// Changes the first occurrence only. The text must contain it, or replace throws.
std::string Edited(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

// Erases from the first match through the end of its line. For "b" in "a: 1\nb: 2\n" the match is
// at 5 and the newline at 9, so 5 characters go. Without a newline the count wraps around and the
// rest of the text goes.
std::string WithoutLine(std::string text, std::string_view beginning) {
  const size_t at = text.find(beginning);
  return text.erase(at, text.find('\n', at) + 1 - at);
}

class KeyPairTest : public testing::Test {
 protected:
  KeyPairTest() { Must(pair_.Initialize()); }

  // Members are built in this order, which must stay: the options need the keys, and the pair
  // needs the options.
  testkit::TempDir dir_;
  testkit::AgeKeys keys_;
  KeyOpts opts_{.PublicKey = keys_.PublicKey(), .PrivateKeyFile = keys_.PrivateKeyFile()};
  KeyPair pair_{opts_};
};

TEST_F(KeyPairTest, ReadsAFileOfTheRealSopsToolAndChecksItsMac) {
  const auto shared = testkit::SharedPath("data/sops");
  if (!shared) GTEST_SKIP() << "the file made by sops is not here";
  // Decrypting uses the private key alone, but LoadKeyFiles refuses options with neither a public
  // key nor a file for one, so any text serves here.
  KeyPair pair({.PublicKey = "unused", .PrivateKeyFile = *shared + "/age-keys.txt"});
  Must(pair.Initialize());
  const std::string path = *shared + "/secrets.yaml";
  const base::Yaml plain =
      Must(base::ParseYaml(Must(pair.DecryptFileBytes(path, StoreType::Sops))));
  EXPECT_EQ(plain["test_key"].Text(), "test_value");
  EXPECT_EQ(plain["a_list"].Items().size(), 2);
  EXPECT_FALSE(plain.Has("sops"));

  // The values that remain still decrypt one by one; only the MAC over the document shows that a
  // line is gone.
  const std::string cut = dir_.Write("cut", WithoutLine(Must(base::ReadFile(path)), "test_key"));
  EXPECT_THAT(ErrorOf(pair.DecryptFileBytes(cut, StoreType::Sops)), HasSubstr("MAC mismatch"));
}

TEST_F(KeyPairTest, SopsValuesKeepTheirTypesAndOrder) {
  // The quoted '007' and 'true' must come back as text, not as a number and a boolean, and z must
  // stay first. Values under a key ending in _unencrypted are stored readable and must keep their
  // types too.
  const std::string path =
      dir_.Write("f", keys_.Sops("{z: '007', b: 'true', c: true, d: [7, 1.5, {e: ~, f: ''}], "
                                 "g_unencrypted: [false, 2.5, 12, text]}"));
  Must(pair_.DecryptFile(path, StoreType::Sops));
  EXPECT_EQ(Must(EmitDocument(Must(base::ParseYaml(dir_.Read("f"))), StoreFormat::Json)),
            R"({"z":"007","b":"true","c":true,"d":[7,1.5,{"e":null,"f":""}],)"
            R"("g_unencrypted":[false,2.5,12,"text"]})");
}

TEST_F(KeyPairTest, WhatCannotBeDecryptedFailsAndStaysUntouched) {
  const testkit::AgeKeys stranger;
  const std::string plain = "a: secret\nb_unencrypted: one\n";
  const std::string age = keys_.Encrypt(plain);
  const std::string sops = keys_.Sops(plain);
  const std::string json = Must(EmitDocument(keys_.SopsDocument(plain), StoreFormat::Json));
  // Moving an encrypted value to another key breaks that value, while a changed unencrypted one
  // shows only in the MAC. A changed date makes the MAC itself impossible to decrypt. The last
  // three must not pass for plain text, although neither supported form matches them.
  const std::tuple<std::string, StoreType, std::string> cases[] = {
      {age, StoreType::Sops, "requested store type does not match file type"},
      {sops, StoreType::Default, "input file is not age-encrypted"},
      {stranger.Encrypt(plain), StoreType::Default, "encrypted file: no identity matched"},
      {stranger.Sops(plain), StoreType::Sops, "data key: no identity matched"},
      {age.substr(0, age.size() - 1), StoreType::Default, "damaged payload"},
      {Edited(sops, "a: ENC", "c: ENC"), StoreType::Sops, "\"c\": it was changed or moved"},
      {Edited(sops, ": one", ": two"), StoreType::Sops, "MAC mismatch"},
      {Edited(sops, "2024-01", "2025-01"), StoreType::Sops, "cannot decrypt the MAC"},
      {WithoutLine(sops, "    mac:"), StoreType::Sops, "cannot decrypt the MAC"},
      {sops.substr(0, sops.find("sops:")), StoreType::Sops, "unsupported form"},
      {keys_.EncryptArmored(plain), StoreType::Default, "unsupported form"},
      {json, StoreType::Sops, "unsupported form"},
  };
  // Encrypt is asked for on purpose: content mistaken for plain would be encrypted in place, and
  // the comparison at the end would show it.
  for (const auto& [content, type, message] : cases) {
    const std::string path = dir_.Write("f", content);
    EXPECT_THAT(ErrorOf(pair_.DecryptFileBytes(path, type, IfPlain::Encrypt)), HasSubstr(message));
    EXPECT_THAT(ErrorOf(pair_.DecryptFile(path, type)), HasSubstr(message));
    EXPECT_EQ(dir_.Read("f"), content);
  }
}

TEST_F(KeyPairTest, EncryptsThroughTheSopsToolInAnEnvironmentOfItsOwn) {
  const testkit::SopsStandIn tool;
  // The first variable must be kept from the tool, while the second, which only resembles it, must
  // get through.
  const testkit::ScopedEnvironment user({{"SOPS_AGE_KEY_FILE", "/k"}, {"SOPS_AGE_KEYS", "x"}});
  // The space, semicolon and quote in the name show that the path reaches the tool as one
  // argument.
  const std::string path = dir_.Write("a b;'c", "a: 1\n");
  const auto read = [&] { return pair_.DecryptFileBytes(path, StoreType::Sops, IfPlain::Encrypt); };
  // The tool fails until it is told what to write. A tool that ran and failed must not be taken
  // for a missing one.
  EXPECT_EQ(ErrorOf(read()), "exit status 3");
  EXPECT_FALSE(IsMissingTool(read().error()));

  tool.WillWrite(path, keys_.Sops("a: 1"));
  EXPECT_EQ(Must(read()), "a: 1\n");
  EXPECT_EQ(tool.Arguments(), "encrypt|--age|" + keys_.PublicKey() + "|-i|" + path + "|");
  EXPECT_EQ(tool.Variables(), "SOPS_AGE_KEYS=x\nSOPS_AGE_RECIPIENTS=" + keys_.PublicKey() + "\n");
  // The file is encrypted by now, so this read decrypts it and has no need of the tool.
  EXPECT_EQ(Must(read()), "a: 1\n") << "a second run of the tool would fail";
  // Only the tool's environment was changed, not that of this process.
  EXPECT_STREQ(getenv("SOPS_AGE_KEY_FILE"), "/k");
}

TEST_F(KeyPairTest, AToolIsMissingWhateverEndsTheSearchForIt) {
  const std::string notExecutable = dir_.Write("bin/sops", "");
  // PATH names in turn a missing directory, a directory whose sops cannot be executed, and a file
  // where a directory belongs.
  for (const std::string& path : {dir_.Path("absent"), dir_.Path("bin"), notExecutable}) {
    const testkit::ScopedEnvironment search(base::Environment{{"PATH", path}});
    EXPECT_EQ(ErrorOf(Bash("sops", {})), "exit status 127") << path;
  }
}

TEST_F(KeyPairTest, ADirectoryMergesItsFilesOrFailsWhole) {
  const auto read = [&] {
    return DecryptYamlDirectory<int>(dir_.Path(), StoreType::Default, opts_,
                                     [](const base::Yaml& node) { return node.AsInteger<int>(); });
  };
  dir_.Write("a.yaml", keys_.Encrypt("{x: 1, y: 2}"));
  dir_.Write("b.yml", "y: 3");
  // Endings are matched by case, so this file is skipped; otherwise x would be 9 and not 1.
  dir_.Write("c.YAML", "x: 9");
  dir_.Write("sub/d.yml", keys_.Encrypt("z: 4"));
  // Empty plain text adds no records and is no error.
  dir_.Write("sub/empty.yml", keys_.Encrypt(""));
  EXPECT_THAT(Must(read()), testing::ElementsAre(Pair("x", 1), Pair("y", 3), Pair("z", 4)));
  // Reading a directory leaves plain files unencrypted.
  EXPECT_EQ(dir_.Read("b.yml"), "y: 3");

  // The text is no integer, so decoding fails and the records of the other files are not returned
  // either. The message must name the file but not show the decrypted value.
  const std::string bad = dir_.Write("e.yml", keys_.Encrypt("x: secret"));
  EXPECT_THAT(ErrorOf(read()),
              testing::AllOf(HasSubstr(bad + ": error unmarshalling decrypted file: "),
                             testing::Not(HasSubstr("secret"))));
}

}  // namespace
}  // namespace marrowgate::xstore
