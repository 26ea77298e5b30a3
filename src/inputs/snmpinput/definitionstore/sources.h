#pragma once

#include <string>

#include "base/error.h"
#include "logger/logger.h"
#include "snmp/def/definitions.h"

namespace marrowgate::definitionstore {

/// How the device files and the default device are encrypted, if they are.
struct SecureStore {
  bool Enable = false;
  bool Create = false;
  std::string Type;  ///< "standard" for age; anything else means SOPS
  std::string Password;
  std::string PrivateKeyFilePath;
  std::string PublicKeyFilePath;
  std::string PublicKey;
};

/// Where the definitions are. The SNMP input's settings fill it.
struct Sources {
  std::string DefaultsDirectory;
  std::string DevicesDirectory;
  std::string DeviceGroupsDirectory;
  std::string ObjectGroupsDirectory;
  std::string ObjectsDirectory;
  definitionstore::SecureStore SecureStore;
};

/// As the files give them: without defaults, and not yet checked against each other.
Result<def::Definitions> ReadDefinitions(const Sources& sources, const logger::Logger& log);

}  // namespace marrowgate::definitionstore
