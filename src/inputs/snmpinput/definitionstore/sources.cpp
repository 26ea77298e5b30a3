/*
 * Reads the definition files into one `def::Definitions`: first the devices with their default,
 * then device groups, object groups, objects and object types. With a secure store enabled, the
 * devices and their default go through xstore, while the rest is read as plain files. The first
 * failure ends the reading, with a prefix that names the step; only the two defaults files are let
 * off with a warning.
 */
#include "inputs/snmpinput/definitionstore/sources.h"

#include "base/files.h"
#include "snmp/reader/reader.h"
#include "xstore/decrypt_yaml.h"

namespace marrowgate::definitionstore {
namespace {

using reader::Entries;

/// The two defaults files are optional, so their failures only warn.
template <typename Entity>
Entries<Entity> OrWarn(Result<Entries<Entity>> entries, std::string_view message,
                       const std::string& file, const logger::Logger& log) {
  // After a failure the caller gets an empty list, the same as for a file without entries, and
  // needs no case of its own.
  if (entries) return std::move(*entries);
  log.Warn(message, {{"error", entries.error()}, {"file", file}});
  return {};
}

void TakeDefault(const Entries<def::Device>& entries, def::Definitions& all) {
  // The first entry counts, whatever its id: with z before a, z is the default and a is ignored.
  // Without entries `DefaultDevice` stays as it was.
  if (!entries.empty()) all.DefaultDevice = entries.front().second;
}

Result<> ReadDevices(const Sources& sources, const std::string& defaultFile,
                     const logger::Logger& log, def::Definitions& all) {
  // An id that two files define is an error here, unlike in `DecryptDevices`.
  ASSIGN_OR_RETURN(all.Devices, reader::ReadDirectory<def::Device>(sources.DevicesDirectory));
  TakeDefault(OrWarn(reader::ReadFile<def::Device>(defaultFile), "failed to read default devices",
                     defaultFile, log),
              all);
  return {};
}

/// `visit` is xstore's reader of a file or of a directory.
Result<Entries<def::Device>> Decrypt(auto visit, const std::string& path,
                                     const SecureStore& store) {
  // Any other type, even an empty or misspelt one, selects SOPS.
  const auto type = store.Type == "standard" ? xstore::StoreType::Default : xstore::StoreType::Sops;
  // The values are matched by position and four of them are strings, so a swapped pair would still
  // compile.
  const xstore::KeyOpts keys = {store.Password, store.PublicKey, store.PrivateKeyFilePath,
                                store.PublicKeyFilePath, store.Create};
  Entries<def::Device> devices;
  // If the visit fails, the devices gathered so far are dropped, so a caller gets all of them or
  // none.
  RETURN_IF_ERROR(visit(path, type, keys, [&](const std::string& id, const base::Yaml& body) {
    return reader::DecodeEntry(id, body, devices);
  }));
  return devices;
}

/// Here a later file may define an id again, and wins.
Result<> DecryptDevices(const Sources& sources, const std::string& defaultFile,
                        const logger::Logger& log, def::Definitions& all) {
  ASSIGN_OR_RETURN(
      auto devices,
      Decrypt(xstore::VisitYamlDirectory, sources.DevicesDirectory, sources.SecureStore),
      "failed to decrypt devices");
  for (auto& [id, device] : devices) all.Devices[id] = std::move(device);
  TakeDefault(OrWarn(Decrypt(xstore::VisitYamlFile, defaultFile, sources.SecureStore),
                     "failed to decrypt default devices", defaultFile, log),
              all);
  return {};
}

}  // namespace

Result<def::Definitions> ReadDefinitions(const Sources& sources, const logger::Logger& log) {
  // A failure here is returned, although a defaults file that cannot be read only warns.
  ASSIGN_OR_RETURN(const std::string defaults, base::AbsoluteDirectory(sources.DefaultsDirectory));
  def::Definitions all;

  const std::string deviceFile = base::JoinPath(defaults, "device.yml");
  if (sources.SecureStore.Enable) {
    RETURN_IF_ERROR(DecryptDevices(sources, deviceFile, log, all), "failed to decrypt devices");
  } else {
    RETURN_IF_ERROR(ReadDevices(sources, deviceFile, log, all),
                    "failed to read and validate devices");
  }

  ASSIGN_OR_RETURN(all.DeviceGroups,
                   reader::ReadDirectory<def::DeviceGroup>(sources.DeviceGroupsDirectory),
                   "failed to read device groups");
  ASSIGN_OR_RETURN(all.ObjectGroups,
                   reader::ReadDirectory<def::ObjectGroup>(sources.ObjectGroupsDirectory),
                   "failed to read object groups");
  ASSIGN_OR_RETURN(all.Objects, reader::ReadDirectory<def::Object>(sources.ObjectsDirectory),
                   "failed to read objects");

  const std::string typesFile = base::JoinPath(defaults, "object_types.yml");
  const auto types = OrWarn(reader::ReadFile<def::ObjectType>(typesFile),
                            "failed to read object types", typesFile, log);
  all.ObjectTypes.insert(types.begin(), types.end());
  return all;
}

}  // namespace marrowgate::definitionstore
