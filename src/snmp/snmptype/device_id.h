#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace marrowgate::snmptype {

/// The key of everything that is kept per device.
struct DeviceID {
  /// "192.0.2.1:161". IPv6 gets no brackets: this is a name, not a socket address.
  std::string String() const;

  void LogFields(const auto& write) const { write({{"ip", IP}, {"port", Port}}); }

  auto operator<=>(const DeviceID&) const = default;

  std::string IP;  ///< as written in the device's definition
  uint16_t Port = 0;
};

/// For Boost's hash containers.
size_t hash_value(const DeviceID& device);

}  // namespace marrowgate::snmptype
