#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jzdata/value.h"
#include "snmp/oid.h"

namespace marrowgate::snmp {

/// The type of a binding's value.
enum class Asn1BER : uint8_t {
  UnknownType = 0x00,
  Boolean = 0x01,
  Integer = 0x02,
  BitString = 0x03,
  OctetString = 0x04,
  Null = 0x05,
  ObjectIdentifier = 0x06,
  ObjectDescription = 0x07,
  IPAddress = 0x40,
  Counter32 = 0x41,
  Gauge32 = 0x42,
  TimeTicks = 0x43,
  Opaque = 0x44,
  NsapAddress = 0x45,
  Counter64 = 0x46,
  Uinteger32 = 0x47,
  OpaqueFloat = 0x78,
  OpaqueDouble = 0x79,
  NoSuchObject = 0x80,
  NoSuchInstance = 0x81,
  EndOfMibView = 0x82,
};

/// Empty for a code without a name.
std::string_view String(Asn1BER type);

/// Whether the agent sent this in place of a value that it does not have.
constexpr bool IsException(Asn1BER type) {
  return type >= Asn1BER::NoSuchObject && type <= Asn1BER::EndOfMibView;
}

/// A variable binding. The kind of `Value` follows from `Type`:
///
///   Integer                                                Int
///   Counter32, Gauge32, Counter64, TimeTicks, Uinteger32   Uint (the last two fit 32 bits)
///   OctetString, Opaque                                    Bytes
///   ObjectIdentifier, IPAddress                            Text (an empty address is Null)
///   OpaqueFloat, OpaqueDouble                              Float32, Float64
///   Null, the exceptions, UnknownType                      Null
///
/// Any other type, and a value that does not fit its type, arrives as UnknownType.
struct VarBind {
  /// ".1.3.6.1.2.1.1.5.0 = OctetString: "switch""
  std::string String() const;

  bool operator==(const VarBind&) const = default;

  jzdata::Value Value;
  snmp::OID OID;
  Asn1BER Type = Asn1BER::Null;
};

using VarBinds = std::vector<VarBind>;

}  // namespace marrowgate::snmp
