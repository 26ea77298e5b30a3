#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ip_address.h"
#include "jzdata/value.h"
#include "snmp/var_bind.h"

namespace marrowgate::snmp {

/// Numbered as on the wire.
enum class Version : uint8_t { V1 = 0, V2c = 1, V3 = 3 };

/// "1", "2c" or "3", and back. Whatever is unknown counts as version 1.
std::string_view String(Version version);
Version ParseVersion(std::string_view text);

enum class ErrorStatus : uint8_t {
  NoError,
  TooBig,
  NoSuchName,
  BadValue,
  ReadOnly,
  GenErr,
  NoAccess,
  WrongType,
  WrongLength,
  WrongEncoding,
  WrongValue,
  NoCreation,
  InconsistentValue,
  ResourceUnavailable,
  CommitFailed,
  UndoFailed,
  AuthorizationError,
  NotWritable,
  InconsistentName,
};

/// Empty for a status without a name.
std::string_view String(ErrorStatus status);

enum class PduType : uint8_t {
  Get = 0xa0,
  GetNext,
  Response,
  Set,
  TrapV1,
  GetBulk,
  Inform,
  Trap,
  Report,
};

/// An answer or a notification.
struct Packet {
  /// The position, from 0, of the binding that `Error` names, as the map and JSON forms show it.
  /// It is cut to 8 bits and is also 0 when none is named, so act on `WireErrorIndex` instead.
  uint8_t ErrorIndex() const {
    return WireErrorIndex == 0 ? 0 : static_cast<uint8_t>(WireErrorIndex - 1);
  }

  bool operator==(const Packet&) const = default;

  std::optional<base::IPAddress> AgentAddress;  ///< of a version-1 trap, in 16 bytes
  uint32_t SysUpTime = 0;                       ///< of a version-1 trap, in hundredths of a second
  int64_t CollectTime = 0;                      ///< Unix milliseconds; for the receiver to set
  std::string Community;
  std::string Enterprise;  ///< of a version-1 trap, as are the next two
  int64_t GenericTrap = 0;
  int64_t SpecificTrap = 0;
  snmp::Version Version = snmp::Version::V1;
  snmp::VarBinds VarBinds;
  ErrorStatus Error = ErrorStatus::NoError;
  /// Counts the bindings from 1; 0 names none. It is the agent's word, and may be out of range.
  uint32_t WireErrorIndex = 0;
  PduType Type = PduType::Response;
  int32_t RequestID = 0;
};

/// The fields of the log record of a notification.
jzdata::Value PacketToMap(const Packet& packet);

/// The form in which trap rules see a packet. Fails on a float that is not finite.
Result<std::string> PacketToJson(const Packet& packet);

}  // namespace marrowgate::snmp
