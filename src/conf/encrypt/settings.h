#pragma once

#include <optional>
#include <string>

#include "base/app.h"
#include "base/error.h"
#include "xstore/enums.h"
#include "xstore/key_store.h"

/// Encrypted configuration files. Their settings, JZ_CONFIG_ENCRYPT_*, are needed before any file
/// can be read, so each call takes them straight from the environment.
namespace marrowgate::encrypt {

struct Decryption {
  xstore::StoreType StoreType = xstore::StoreType::Default;
  xstore::KeyOpts Opts;
};

Result<bool> EncryptedConfigEnabled();

/// With an application, key paths that are not set take its defaults.
Result<Decryption> OptsFromEnv(std::optional<base::AppName> defaultsOf);

/// Nothing unless encryption is on. Here a switch that is no boolean counts as off.
Result<std::optional<Decryption>> NewDecryptionObject(base::AppName app);

/// The configured private key file, or else the default one, whether encryption is on or not.
std::string PrivateKeyPath(base::AppName app);

}  // namespace marrowgate::encrypt
