#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "snmp/def/device.h"
#include "snmp/def/object.h"

namespace marrowgate::def {

struct DeviceGroup {
  static constexpr std::string_view Kind = "device_group";
  Result<> Validate() const;

  std::vector<std::string> ObjectGroups;
};

struct ObjectGroup {
  static constexpr std::string_view Kind = "object_group";
  Result<> Validate() const;

  std::vector<std::string> Objects;
};

/// A class of objects that are polled together.
struct ObjectType {
  static constexpr std::string_view Kind = "object_type";
  Result<> Validate() const { return {}; }

  uint64_t PollInterval = 0;  ///< seconds
};

/// Entities of one kind, by the ids under which the files list them.
template <typename Entity>
using ById = std::map<std::string, Entity>;

/// One complete set.
struct Definitions {
  /// Completes the default device from the built-in defaults, and every device from it.
  void ApplyDefaults();

  /// One error lists every problem of the devices or, if they have none, of all else.
  Result<> Validate() const;

  ById<Device> Devices;
  ById<DeviceGroup> DeviceGroups;
  ById<ObjectGroup> ObjectGroups;
  ById<Object> Objects;
  ById<ObjectType> ObjectTypes;
  std::optional<Device> DefaultDevice;
};

Result<> ValidateDevices(const ById<Device>& devices, const ById<DeviceGroup>& deviceGroups,
                         const ById<ObjectType>& objectTypes);

}  // namespace marrowgate::def
