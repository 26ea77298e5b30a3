#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "snmp/v3_credential.h"

namespace marrowgate::def {

using snmp::V3Credential;

/// A list that a device inherits only if it is absent: an empty one is a choice of its own.
template <typename T>
using InheritedList = std::optional<std::vector<T>>;

/// One SNMP agent. Zero, false and empty values are filled from the default device.
struct Device {
  static constexpr std::string_view Kind = "device";

  /// A device may be incomplete as read; `ValidateDevices` judges it once it has its defaults.
  Result<> Validate() const { return {}; }

  /// "192.0.2.1:161"
  std::string Id() const;

  /// The format is YAML for "yml" or "yaml" in any case, and otherwise JSON.
  Result<std::string> Marshal(std::string_view format) const;
  static Result<Device> Unmarshal(std::string_view text, std::string_view format);

  bool operator==(const Device&) const = default;

  std::string IP;
  uint16_t Port = 0;
  uint64_t Timeout = 0;  ///< milliseconds
  int64_t Retries = 0;
  bool ExponentialTimeout = false;
  std::string Version;
  InheritedList<std::string> Communities;
  InheritedList<std::string> DeviceGroups;
  uint64_t PollInterval = 0;                      ///< seconds
  std::map<std::string, uint64_t> PollIntervals;  ///< seconds, by object type
  uint64_t MaxOIDs = 0;
  InheritedList<V3Credential> V3Credentials;
  uint32_t MaxRepetitions = 0;
  uint32_t MaxConcurrentPolls = 0;
  bool CiscoQosEnabled = false;
};

}  // namespace marrowgate::def
