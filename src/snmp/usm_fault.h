#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "snmp/packet.h"

namespace marrowgate::snmp {

/// Why an engine refused a message. A report names it by the counter usmStats.<number>.0.
enum class UsmFault : uint8_t {
  UnsupportedSecurityLevel = 1,
  NotInTimeWindow,
  UnknownUserName,
  UnknownEngineID,
  WrongDigest,
  DecryptionError,
};

/// "unknown user name"
std::string_view String(UsmFault fault);

Packet NewReport(UsmFault fault, uint32_t count, int32_t requestID);

/// Nothing for a report of another kind.
std::optional<UsmFault> FaultOf(const Packet& report);

}  // namespace marrowgate::snmp
