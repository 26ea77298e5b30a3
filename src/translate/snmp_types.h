#pragma once

#include <optional>
#include <string>

#include "translate/row.h"

// The SNMP syntaxes that carry addresses.
namespace marrowgate::translate {

/// From an address, its bytes, its text or the low 32 bits of an integer. Never IPv4-mapped.
std::optional<base::IPAddress> rawToIpAddress(const Value& value);

/// "00:1a:2b:3c:4d:5e" from bytes or a list of integers; empty from anything else.
std::string rawToHardwareAddress(const Value& value);

/// Whether an address of zeros is written.
enum class Zeros : bool { Written, Skipped };

void AssignHwAddress(Element& e, std::string_view suffix, Zeros zeros);

template <Literal kSuffix, Zeros kZeros = Zeros::Written>
void HwAddress(Element& e) {
  AssignHwAddress(e, kSuffix, kZeros);
}

template <AddressTranslator* kWrite, Zeros kZeros = Zeros::Written>
void IpAddress(Element& e) {
  const auto address = rawToIpAddress(e.Raw());
  if (address && (kZeros == Zeros::Written || address->Number() != 0)) kWrite(e, *address);
}

AddressTranslator snmpIpAddress, snmpIpAddressNoSuffix, snmpIpAddressAsID,
    snmpIpAddressAsUnsigned32;
BytesTranslator snmpIpAddrRoutePrefix, snmpIpAddrRoutePrefixNotZero;

inline constexpr Row kSnmpTypeRows[] = {
    {589, Copy<"", KeepLevel::OnlyAll>},  // snmpEnumID
    {598, HwAddress<"addr">},
    {599, HwAddress<"addr", Zeros::Skipped>},
    {600, HwAddress<"">},
    {601, HwAddress<"", Zeros::Skipped>},
    {606, IpAddress<snmpIpAddress>},
    {607, IpAddress<snmpIpAddress, Zeros::Skipped>},
    {608, IpAddress<snmpIpAddressNoSuffix>},
    {609, IpAddress<snmpIpAddressNoSuffix, Zeros::Skipped>},
    {610, IpAddress<snmpIpAddressAsID>},
    {611, IpAddress<snmpIpAddressAsID, Zeros::Skipped>},
    {612, IpAddress<snmpIpAddressAsUnsigned32>},
    {613, IpAddress<snmpIpAddressAsUnsigned32, Zeros::Skipped>},
    {614, On<snmpIpAddrRoutePrefix>},
    {615, On<snmpIpAddrRoutePrefixNotZero>},
};

}  // namespace marrowgate::translate
