#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "base/clock.h"
#include "logger/logger.h"
#include "snmp/packet.h"
#include "snmp/v3_credential.h"

namespace marrowgate::snmp {

/// How to reach one agent.
struct ClientOpts {
  /// Compares all but the logger.
  bool Equal(const ClientOpts& other) const {
    const auto compared = [](const ClientOpts& o) {
      return std::tie(o.Target, o.Port, o.Transport, o.Community, o.Version, o.Timeout, o.Retries,
                      o.ExponentialTimeout, o.MaxOIDs, o.V3Credential, o.MaxRepetitions);
    };
    return compared(*this) == compared(other);
  }
  bool operator==(const ClientOpts& other) const { return Equal(other); }

  ClientOpts Clone() const { return *this; }

  ClientOpts& WithTarget(std::string target) {
    Target = std::move(target);
    return *this;
  }

  std::string Target;  ///< an IP address
  uint16_t Port = 0;
  std::string Transport;  ///< "udp", which is also what empty means, or "tcp"
  std::string Community;
  snmp::Version Version = snmp::Version::V1;
  base::Duration Timeout{};  ///< of one try
  int64_t Retries = 0;
  bool ExponentialTimeout = false;  ///< each try waits twice as long as the one before
  int64_t MaxOIDs = 0;              ///< in one request; 0 means 60
  snmp::V3Credential V3Credential;
  uint32_t MaxRepetitions = 0;           ///< 0 means 50
  std::optional<logger::Logger> Logger;  ///< absent: the process's
};

}  // namespace marrowgate::snmp
