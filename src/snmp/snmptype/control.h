#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <string_view>

#include "base/error.h"
#include "base/queue.h"
#include "snmp/snmptype/device_id.h"

// What the HTTP API may ask of the SNMP input.
namespace marrowgate::snmptype {

enum class ControlSignalType : uint8_t {
  DeviceAdd,
  DeviceRemove,
  DeviceUpdate,
  DeviceObjectUpdate,
  DeviceRediscover,
};

constexpr std::string_view String(ControlSignalType type) {
  constexpr std::array<std::string_view, 5> kNames = {
      "ControlSignalTypeDeviceAdd", "ControlSignalTypeDeviceRemove",
      "ControlSignalTypeDeviceUpdate", "ControlSignalTypeDeviceObjectUpdate",
      "ControlSignalTypeDeviceRediscover"};
  const auto index = static_cast<size_t>(type);
  return index < kNames.size() ? kNames[index] : "";
}

struct ControlSignal {
  bool operator==(const ControlSignal&) const = default;

  snmptype::DeviceID DeviceID;
  ControlSignalType Type = ControlSignalType::DeviceAdd;
};

/// Asks the input to read its definition files again.
struct ApplyDefinitionsRequest {
  /// Whether devices whose definitions changed are updated too, besides those added and removed.
  bool Force = false;

  /// The request's own, so that an answer that comes too late neither blocks the input nor is
  /// taken for that of the next request.
  std::promise<Result<>> Answer;
};

using ControlSignalQueue = base::Queue<ControlSignal>;
using ApplyDefinitionsQueue = base::Queue<ApplyDefinitionsRequest>;

inline constexpr size_t kControlSignalQueueCapacity = 1024;
inline constexpr size_t kApplyDefinitionsQueueCapacity = 0;

}  // namespace marrowgate::snmptype
