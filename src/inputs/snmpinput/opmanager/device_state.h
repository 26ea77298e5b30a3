#pragma once

#include <cstdint>
#include <optional>

#include "base/clock.h"

namespace marrowgate::opmanager {

enum class DeviceStateMode : uint8_t { Discovering, Polling };

struct DeviceState {
  bool Polling() const { return Mode == DeviceStateMode::Polling; }

  /// Whether a poll that was made at `time` is withdrawn. Those of the current inventory go on
  /// while the device is discovered again.
  bool Cancels(base::Instant time) const {
    return !Polling() && (!DiscoveryDoneTime || time < *DiscoveryDoneTime);
  }

  DeviceStateMode Mode = DeviceStateMode::Discovering;
  std::optional<base::Instant> DiscoveryDoneTime;
};

}  // namespace marrowgate::opmanager
