#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/clock.h"
#include "base/queue.h"
#include "snmp/snmptype/device_id.h"
#include "snmp/snmptype/oid_inventory.h"
#include "snmp/var_bind.h"

namespace marrowgate::snmptype {

/// Whether a device answers SNMP, only ICMP, or nothing.
enum class Status : uint8_t { NotSet, Up, Degraded, Down };

constexpr std::string_view String(Status status) {
  constexpr std::array<std::string_view, 4> kNames = {"", "up", "degraded", "down"};
  const auto index = static_cast<size_t>(status);
  return index < kNames.size() ? kNames[index] : "";
}

/// The answer to the poll of one instance, or the outcome of one availability check.
struct SnmpOpGetResult {
  snmptype::DeviceID DeviceID;
  Status DeviceStatus = Status::NotSet;  ///< of an availability check
  base::Duration Latency{};              ///< likewise
  base::Time Time;
  snmp::VarBinds VarBinds;   ///< as received; match them with `Instance->Find`
  OIDInventoryPtr Instance;  ///< null for an availability check
};

using GetResultQueue = base::Queue<SnmpOpGetResult>;

inline constexpr size_t kGetResultQueueCapacity = 1024;

}  // namespace marrowgate::snmptype
