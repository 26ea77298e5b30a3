/*
 * Asks a connected client a few questions about a device and turns the answers into plain values.
 * Single objects come from one Get, whose error status is checked before its bindings are read;
 * tables come from a Walk that hands over one binding at a time. In the address tables the value
 * is the interface index, while the address itself is spelled out in the OID behind the column.
 */
#include "snmp/snmpclient/inspect.h"

#include <optional>
#include <span>

#include "base/text.h"

namespace marrowgate::snmpclient {
namespace {

using snmp::OID;
using snmp::VarBind;

constexpr int64_t kForwarding = 1;
constexpr int64_t kSoftwareLoopback = 24;
constexpr size_t kZoneSize = 4;

enum class AddressTable : bool { IpAddr, IpAddress };

Result<> CheckStatus(const snmp::Packet& packet) {
  if (packet.Error == snmp::ErrorStatus::NoError) return {};
  return Fail("packet error: {}", String(packet.Error));
}

/// Nothing for an address with a zone.
Result<std::optional<base::IPAddress>> AddressInIndex(std::string_view index, AddressTable table) {
  // The first character, the dot before the first arc, is dropped. In an IpAddress index the type
  // and length follow and are skipped unchecked: ".1.4.10.0.0.1" leaves the bytes 10, 0, 0, 1.
  const std::vector<std::string_view> arcs = base::Split(index.substr(1), '.');
  std::span<const std::string_view> parts = arcs;
  if (table == AddressTable::IpAddress) {
    if (parts.size() < 2) return Fail("missing address type and length");
    parts = parts.subspan(2);
  } else if (parts.size() != 4) {
    return Fail("invalid address length");
  }
  base::Bytes bytes;
  for (const std::string_view part : parts) {
    ASSIGN_OR_RETURN(const uint8_t byte, base::ParseDecimal<uint8_t>(part), "unable to parse ip");
    bytes.push_back(byte);
  }
  const auto address = base::IPAddress::FromBytes(bytes);
  // 8 or 20 bytes are an IPv4 or IPv6 address with a zone, which yields an empty optional and not
  // an error, so one such row does not spoil the walk.
  if (address || bytes.size() == 4 + kZoneSize || bytes.size() == 16 + kZoneSize) return address;
  return Fail("malformed IP: neither valid IPv4 nor IPv6 format");
}

Result<> WalkAddresses(BlockingClient& client, AddressTable table, AddressesByInterface& found) {
  const OID column = OID::Literal(table == AddressTable::IpAddress ? ".1.3.6.1.2.1.4.34.1.3"
                                                                   : ".1.3.6.1.2.1.4.20.1.2");
  return client.Walk(column, [&](const VarBind& binding) -> Result<> {
    const auto interface = binding.Value.AsInt();
    if (!interface) return {};
    ASSIGN_OR_RETURN(const auto address, AddressInIndex(*binding.OID.IndexUnder(column), table));
    if (address) found[*interface].push_back(*address);
    return {};
  });
}

}  // namespace

// Bindings are matched by OID and type, not by position, so an object that is missing or of
// another type leaves its field empty. An answer without bindings is a failure.
Result<Identity> Auth(BlockingClient& client) {
  const OID sysName = OID::Literal(".1.3.6.1.2.1.1.5.0");
  const OID sysObjectID = OID::Literal(".1.3.6.1.2.1.1.2.0");
  ASSIGN_OR_RETURN(const snmp::Packet packet, client.Get({sysName, sysObjectID}),
                   "authentication failed");
  RETURN_IF_ERROR(CheckStatus(packet));
  if (packet.VarBinds.empty()) return Fail("authentication failed");
  Identity identity;
  for (const VarBind& binding : packet.VarBinds) {
    if (const auto name = binding.Value.AsBytes(); name && binding.OID == sysName) {
      identity.SysName = base::AsText(*name);
    } else if (const auto id = binding.Value.AsText(); id && binding.OID == sysObjectID) {
      identity.SysObjectID = *id;
    }
  }
  return identity;
}

Result<bool> IsRouter(BlockingClient& client) {
  ASSIGN_OR_RETURN(const snmp::Packet packet, client.Get({OID::Literal(".1.3.6.1.2.1.4.1.0")}),
                   "failed to get ipForwarding");
  RETURN_IF_ERROR(CheckStatus(packet));
  // A missing or non-integer value compares unequal, so it counts as not forwarding.
  return !packet.VarBinds.empty() && packet.VarBinds[0].Value.AsInt() == kForwarding;
}

Result<std::vector<int64_t>> GetLoopbackInterfaces(BlockingClient& client) {
  const OID ifType = OID::Literal(".1.3.6.1.2.1.2.2.1.3");
  std::vector<int64_t> interfaces;
  const auto collect = [&](const VarBind& binding) -> Result<> {
    if (binding.Value.AsInt() != kSoftwareLoopback) return {};
    // The row's index is the interface: .1.3.6.1.2.1.2.2.1.3.7 = 24 adds 7. An index of several
    // arcs is ignored.
    const auto index = snmp::Split(*binding.OID.IndexUnder(ifType));
    if (index && index->size() == 1) interfaces.push_back(index->front());
    return {};
  };
  RETURN_IF_ERROR(client.Walk(ifType, collect), "failed to walk ifType");
  return interfaces;
}

Result<AddressesByInterface> GetInterfaceIPAddresses(BlockingClient& client) {
  AddressesByInterface found;
  RETURN_IF_ERROR(WalkAddresses(client, AddressTable::IpAddress, found),
                  "failed to walk IpAddressIfIndex");
  // The older table is read only if the first walk succeeded and found nothing, which includes a
  // table of zoned addresses alone. A failed first walk is returned as it is.
  if (found.empty()) {
    RETURN_IF_ERROR(WalkAddresses(client, AddressTable::IpAddr, found),
                    "failed to walk IpAdEntIfIndex");
  }
  return found;
}

}  // namespace marrowgate::snmpclient
