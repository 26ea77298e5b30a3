/*
 * Prints a device's key as address and port, and hashes both so that ports on one address differ.
 */
#include "snmp/snmptype/device_id.h"

#include <functional>

#include <fmt/core.h>

namespace marrowgate::snmptype {

std::string DeviceID::String() const { return fmt::format("{}:{}", IP, Port); }

size_t hash_value(const DeviceID& device) {
  return std::hash<std::string>()(device.IP) * 31 + device.Port;
}

}  // namespace marrowgate::snmptype
