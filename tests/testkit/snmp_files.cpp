/*
 * Lays out a directory tree of SNMP definitions and builds the environment that points a collector
 * at it. The constructor makes the directories, and PollEverySecond then writes the definitions of
 * one device into them. Settings only hands out paths, so it can be called before or after the
 * files are written.
 */
#include "testkit/snmp_files.h"

#include <filesystem>

#include <fmt/core.h>

namespace marrowgate::testkit {

SnmpFiles::SnmpFiles(Content content) {
  if (content == kStarter) {
    std::filesystem::copy(SourcePath("etc/snmp"), Path(), std::filesystem::copy_options::recursive);
  }
  // Runs for both kinds of content, so a copied tree also gets the directories that it lacks.
  for (const char* directory : {"defaults", "devices", "device_groups", "object_groups", "objects",
                                "enums/bitmap", "enums/integer", "enums/oid", "state"}) {
    MakeDir(directory);
  }
}

base::Environment SnmpFiles::Settings(base::Environment settings) const {
  // Insertion leaves a key that the caller has already set as it is.
  settings.insert({
      {"JZ_INPUT_SNMP_DEFAULTS_DIRECTORY_PATH", Path("defaults")},
      {"JZ_INPUT_SNMP_DEVICE_DEFINITIONS_DIRECTORY_PATH", Path("devices")},
      {"JZ_INPUT_SNMP_DEVICE_GROUP_DEFINITIONS_DIRECTORY_PATH", Path("device_groups")},
      {"JZ_INPUT_SNMP_OBJECT_GROUP_DEFINITIONS_DIRECTORY_PATH", Path("object_groups")},
      {"JZ_INPUT_SNMP_OBJECT_DEFINITIONS_DIRECTORY_PATH", Path("objects")},
      {"JZ_INPUT_SNMP_PERSIST_DIRECTORY_PATH", Path("state")},
      {"JZ_PROCESSOR_SNMP_ENUM_DEFINITIONS_DIRECTORY_PATH", Path("enums")},
      {"JZ_OUTPUT_STDOUT_ENABLE", "true"},
      {"JZ_OUTPUT_STDOUT_FORMAT", "json"},
  });
  return settings;
}

void SnmpFiles::PollEverySecond(uint16_t port, std::string_view objectIds,
                                std::string_view objectsYaml) {
  Write("defaults/device.yml", "d: {poll_interval: 1}");
  Write("defaults/object_types.yml", "t: {poll_interval: 1}");
  // The files are linked by name: device r is in group g, g holds object group o, and o lists
  // `objectIds`.
  Write("devices/r.yml",
        fmt::format("r: {{ip: 127.0.0.1, port: {}, version: 2c, communities: [public], "
                    "device_groups: [g]}}",
                    port));
  Write("device_groups/g.yml", "g: {object_groups: [o]}");
  Write("object_groups/o.yml", fmt::format("o: {{objects: [{}]}}", objectIds));
  Write("objects/objects.yml", objectsYaml);
}

}  // namespace marrowgate::testkit
