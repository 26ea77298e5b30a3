#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/process.h"
#include "base/yaml.h"
#include "testkit/paths.h"

namespace marrowgate::testkit {

/// A key pair made by age-keygen, and files encrypted to it.
class AgeKeys {
 public:
  AgeKeys();

  std::string PrivateKeyFile() const { return files_.Path("key.age"); }
  const std::string& PublicKey() const { return recipient_; }

  /// The JZ_CONFIG_ENCRYPT_* variables that turn encryption on with these keys.
  base::Environment ConfigSettings(std::string type) const;

  /// By the age tool.
  std::string Encrypt(std::string_view plain) const;
  std::string EncryptArmored(std::string_view plain) const;
  std::string Decrypt(std::string_view file) const;

  /// The SOPS form of a YAML mapping. Values under a key that ends in "_unencrypted" stay plain.
  base::Yaml SopsDocument(std::string_view yaml) const;
  std::string Sops(std::string_view yaml) const;

 private:
  TempDir files_;
  std::string recipient_;
};

/// Sets variables of this process, and puts them back when it is destroyed.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const base::Environment& variables);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::map<std::string, std::optional<std::string>> before_;
};

/// A script named sops, first on PATH, that notes how it is called.
class SopsStandIn {
 public:
  SopsStandIn();

  /// The next run writes `content` to `path` and succeeds. Other runs end with status 3.
  void WillWrite(const std::string& path, std::string_view content) const;

  /// Of the last run: its arguments, each ending in "|", and its SOPS_* variables, sorted.
  std::string Arguments() const { return files_.Read("arguments"); }
  std::string Variables() const { return files_.Read("variables"); }
  std::string Input() const { return files_.Read("input"); }

 private:
  TempDir files_;
  ScopedEnvironment path_;
};

}  // namespace marrowgate::testkit
