/*
 * Turns the JZ_CONFIG_ENCRYPT_* variables into a Decryption. Nothing is cached, so a changed
 * variable counts from the next call on. OptsFromEnv checks the type before it gathers the keys,
 * and OrDefault fills in missing key paths.
 */
#include "conf/encrypt/settings.h"

#include <cstdlib>

#include "base/text.h"
#include "logger/logger.h"

namespace marrowgate::encrypt {
namespace {

constexpr const char* kType = "JZ_CONFIG_ENCRYPT_TYPE";
constexpr const char* kPrivateKeyFile = "JZ_CONFIG_ENCRYPT_PRIVATE_KEY_FILE_PATH";

// A std::string must not be built from null, so an unset variable becomes an empty text. Callers
// cannot tell the two apart.
std::string Get(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Use this only for values that may appear in a log. Printing needs the exact text "true"; "1"
// does not turn it on.
std::string GetAndPrint(const char* name) {
  std::string value = Get(name);
  if (Get("JZ_CONFIG_ENCRYPT_PRINT_STARTUP_VALUES") == "true")
    logger::Global().Info(fmt::format("{} set to '{}'\n", name, value));
  return value;
}

// A path that is set wins. Without an application an empty path stays empty, which DecryptTree
// needs to see that no key is configured.
std::string OrDefault(std::string path, std::optional<base::AppName> app, std::string_view file) {
  if (!path.empty() || !app) return path;
  if (*app == base::AppName::KestralePelmora) return fmt::format("/etc/pelmora/app/.age/{}", file);
  return fmt::format("/etc/marrowgate/{}/.age/{}", String(*app), file);
}

}  // namespace

Result<bool> EncryptedConfigEnabled() {
  const std::string enable = GetAndPrint("JZ_CONFIG_ENCRYPT_ENABLE");
  return enable.empty() ? false : base::ParseBool(enable);
}

Result<Decryption> OptsFromEnv(std::optional<base::AppName> defaultsOf) {
  const std::string written = GetAndPrint(kType);
  const std::string type = base::ToLower(written);
  // The lowercased text is compared, so "SoPs" passes, while the message quotes the value as
  // written.
  if (type != "sops" && type != "standard" && type != "default" && !type.empty())
    return Fail("invalid {}: expected 'sops' or 'standard', got {}", kType, base::Quote(written));
  return Decryption{
      xstore::StoreTypeFromString(type),
      {.Password = Get("JZ_CONFIG_ENCRYPT_PASSWORD"),
       .PublicKey = Get("JZ_CONFIG_ENCRYPT_PUBLIC_KEY"),
       .PrivateKeyFile = OrDefault(GetAndPrint(kPrivateKeyFile), defaultsOf, "key.age"),
       .PublicKeyFile = OrDefault(GetAndPrint("JZ_CONFIG_ENCRYPT_PUBLIC_KEY_FILE_PATH"), defaultsOf,
                                  "public-age-keys.txt")}};
}

Result<std::optional<Decryption>> NewDecryptionObject(base::AppName app) {
  if (!EncryptedConfigEnabled().value_or(false)) return std::nullopt;
  return OptsFromEnv(app);
}

std::string PrivateKeyPath(base::AppName app) {
  return OrDefault(Get(kPrivateKeyFile), app, "key.age");
}

}  // namespace marrowgate::encrypt
