/*
 * Provides what tests of encrypted configuration need: age keys, files encrypted by the age tool,
 * SOPS documents, and a script that takes the place of sops. A SOPS document is made here without
 * that program: a writer walks the YAML tree, seals its values under a random key and gathers
 * their plain text, whose hash is then sealed too. The random key goes into the metadata,
 * encrypted to the age recipient. The script is found because its folder is put first on PATH for
 * as long as its object lives.
 */
#include "testkit/encryption.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/bytes.h"
#include "base/text.h"
#include "testkit/child_process.h"
#include "testkit/results.h"
#include "xstore/ciphers/ciphers.h"

namespace marrowgate::testkit {
namespace {

using base::Yaml;

// Serves one document: Node fills `Covered` on its walk, and the same `Key` must seal the values
// and the hash.
struct SopsWriter {
  Yaml Seal(std::string_view plain, std::string_view type, std::string_view associated) const {
    const std::string nonce = ciphers::RandomBytes(32);
    const std::string sealed =
        ciphers::Seal(ciphers::Aead::Aes256Gcm, Key, nonce, plain, associated);
    const auto encode = [](const std::string& bytes) {
      return base::EncodeBase64(base::AsBytes(bytes));
    };
    // The sealed text is split at the length of the plain one: for a value of 5 bytes, the first 5
    // are the data and the rest is the tag.
    return Yaml::FromText(fmt::format("ENC[AES256_GCM,data:{},iv:{},tag:{},type:{}]",
                                      encode(sealed.substr(0, plain.size())), encode(nonce),
                                      encode(sealed.substr(plain.size())), type));
  }

  Yaml Scalar(const Yaml& node, const std::string& path) {
    // Indexed by the number of the node's Yaml::Kind, so the two must keep the same order.
    constexpr std::string_view kTypes[] = {"", "bool", "int", "float", "str"};
    std::string plain = node.Text();
    if (node.GetKind() == Yaml::Kind::Bool) plain = *node.AsBool() ? "True" : "False";
    // Stands before the return below, so that values left plain are covered by the hash as well.
    Covered += plain;
    // The path holds every key above the value, so all that is nested under an "_unencrypted" key
    // stays plain too.
    if (plain.empty() || base::Contains(path, "_unencrypted:")) return node;
    return Seal(plain, kTypes[static_cast<int>(node.GetKind())], path);
  }

  // The path becomes the associated data, which ties a value to its place: in {a: {b: 1}} the 1 is
  // sealed under "a:b:". Items of a sequence share the path of the sequence.
  Yaml Node(const Yaml& node, const std::string& path) {
    if (node.IsScalar()) return Scalar(node, path);
    std::vector<Yaml> items;
    for (const Yaml& item : node.Items()) items.push_back(Node(item, path));
    std::vector<base::YamlEntry> entries;
    for (const auto& [key, value] : node.Entries())
      entries.push_back({key, Node(value, path + key.Text() + ":")});
    return node.IsSequence() ? Yaml::FromItems(items) : Yaml::FromEntries(entries);
  }

  std::string Key = ciphers::RandomBytes(32);
  std::string Covered;
};

}  // namespace

AgeKeys::AgeKeys() {
  RunCommand({"age-keygen", "-o", PrivateKeyFile()});
  // Derives the public key from the private file. Trim takes off the line end, which would
  // otherwise become part of the recipient.
  recipient_ = base::Trim(RunCommand({"age-keygen", "-y", PrivateKeyFile()}));
}

base::Environment AgeKeys::ConfigSettings(std::string type) const {
  return {{"JZ_CONFIG_ENCRYPT_ENABLE", "true"},
          {"JZ_CONFIG_ENCRYPT_TYPE", std::move(type)},
          {"JZ_CONFIG_ENCRYPT_PRIVATE_KEY_FILE_PATH", PrivateKeyFile()},
          {"JZ_CONFIG_ENCRYPT_PUBLIC_KEY", recipient_}};
}

std::string AgeKeys::Encrypt(std::string_view plain) const {
  return RunCommand({"age", "-r", recipient_}, plain);
}

std::string AgeKeys::EncryptArmored(std::string_view plain) const {
  return RunCommand({"age", "-a", "-r", recipient_}, plain);
}

std::string AgeKeys::Decrypt(std::string_view file) const {
  return RunCommand({"age", "-d", "-i", PrivateKeyFile()}, file);
}

Yaml AgeKeys::SopsDocument(std::string_view yaml) const {
  SopsWriter writer;
  const Yaml sealed = writer.Node(Must(base::ParseYaml(yaml)), "");
  const std::string time = "2024-01-02T03:04:05Z";
  // Must follow the walk, since `Covered` is complete only then.
  const std::string mac = base::EncodeHex(base::AsBytes(ciphers::Sha512(writer.Covered)));
  // The hash is sealed with `time` as its associated data, so lastmodified must carry the very
  // same text for it to open. The armored key spans several lines and is therefore quoted.
  const std::string metadata =
      fmt::format("{{age: [{{recipient: {}, enc: {}}}], lastmodified: '{}', mac: '{}'}}",
                  recipient_, base::Quote(EncryptArmored(writer.Key)), time,
                  writer.Seal(base::ToUpper(mac), "str", time).Text());
  std::vector entries(sealed.Entries().begin(), sealed.Entries().end());
  entries.push_back({Yaml::FromText("sops"), Must(base::ParseYaml(metadata))});
  return Yaml::FromEntries(entries);
}

std::string AgeKeys::Sops(std::string_view yaml) const {
  return Must(base::EmitYaml(SopsDocument(yaml)));
}

ScopedEnvironment::ScopedEnvironment(const base::Environment& variables) {
  for (const auto& [name, value] : variables) {
    const char* old = std::getenv(name.c_str());
    // An unset variable is kept as nullopt, apart from an empty one, so that the destructor unsets
    // it again.
    before_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, old] : before_)
    old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
}

// `files_` is declared before `path_`, so the folder exists when PATH is set, and PATH is restored
// before the folder is removed.
SopsStandIn::SopsStandIn() : path_({{"PATH", files_.Path() + ":" + std::getenv("PATH")}}) {
  // The script works in its own folder, so a relative path in `target` would be taken from there.
  // It notes the call before it looks for `content`, so failed runs are noted too, and removes
  // `content` so that one WillWrite serves one run.
  constexpr std::string_view kScript = R"sh(#!/bin/sh
cd "$(dirname "$0")"
printf '%s|' "$@" >arguments
env | grep ^SOPS_ | LC_ALL=C sort >variables
cat >input
[ -e content ] || exit 3
cat content >"$(cat target)" && rm content
)sh";
  // Without the execute bit a search of PATH would pass the script over.
  chmod(files_.Write("sops", kScript).c_str(), 0755);
}

void SopsStandIn::WillWrite(const std::string& path, std::string_view content) const {
  // The target goes first, because the presence of `content` is what lets the script go on.
  files_.Write("target", path);
  files_.Write("content", content);
}

}  // namespace marrowgate::testkit
