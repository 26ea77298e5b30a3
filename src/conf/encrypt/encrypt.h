#pragma once

#include <functional>
#include <string>

#include "base/app.h"
#include "base/error.h"
#include "base/yaml.h"
#include "conf/encrypt/settings.h"
#include "conf/export.h"

namespace marrowgate::encrypt {

/// The file layer of a configuration when encryption is on. A plain file is read as it is.
struct DecryptionProvider {
  Result<std::string> ReadBytes() const;

  std::string Path;
  encrypt::Decryption Decryption;
};

/// Returns false, and does nothing, when encryption is off. Otherwise hands the file's plain
/// document to `decode`. A file that is still plain is encrypted in place.
Result<bool> TryEncryptedYaml(base::AppName app, const std::string& path,
                              const std::function<Result<>(const base::Yaml&)>& decode);

/// The same for a flat mapping, which goes into the environment where that has no such variable.
/// Gives an empty function when encryption is off. No other thread may run yet.
Result<conf::UndoExport> TryEncryptedConfig(base::AppName app, const std::string& path);

/// Replaces every age or SOPS file below `directory` by its plain text, if any key is configured.
/// Links are passed over, so that no file outside the tree is changed.
Result<> DecryptTree(const std::string& directory);

}  // namespace marrowgate::encrypt
