#include "inputs/snmpinput/definitionstore/sources.h"

#include "base/files.h"
#include "snmp/reader/reader.h"

namespace marrowgate::definitionstore {
namespace {

using reader::Entries;

/// The two defaults files are optional, so their failures only warn.
template <typename Entity>
Entries<Entity> OrWarn(Result<Entries<Entity>> entries, std::string_view message,
                       const std::string& file, const logger::Logger& log) {
  if (entries) return std::move(*entries);
  log.Warn(message, {{"error", entries.error()}, {"file", file}});
  return {};
}

}  // namespace

Result<def::Definitions> ReadDefinitions(const Sources& sources, const logger::Logger& log) {
  ASSIGN_OR_RETURN(const std::string defaults, base::AbsoluteDirectory(sources.DefaultsDirectory));
  def::Definitions all;

  const std::string deviceFile = base::JoinPath(defaults, "device.yml");
  ASSIGN_OR_RETURN(all.Devices, reader::ReadDirectory<def::Device>(sources.DevicesDirectory),
                   "failed to read and validate devices");
  const Entries<def::Device> defaultDevices = OrWarn(
      reader::ReadFile<def::Device>(deviceFile), "failed to read default devices", deviceFile, log);
  if (!defaultDevices.empty()) all.DefaultDevice = defaultDevices.front().second;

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
