#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "snmp/packet.h"
#include "snmp/snmptype/oid_inventory.h"

namespace marrowgate::inventory {

/// How readily what a device refuses is dropped from its inventory.
enum class ErrorHandlingMethod : uint8_t { None, Partial, Full };

/// From "none", "partial" or "full".
ErrorHandlingMethod ParseErrorHandlingMethod(std::string_view text);

enum class ObjectInventoryActionType : uint8_t {
  NoAction,
  DropDevice,
  DropObject,
  DropObjectInstance,
  DropAttribute,
  DropAttributeInstance,
};

std::string_view String(ObjectInventoryActionType type);

/// An edit of one device's inventory. Only the members that its type needs are set.
struct ObjectInventoryAction {
  ObjectInventoryActionType Type = ObjectInventoryActionType::NoAction;
  snmp::Asn1BER Cause = snmp::Asn1BER::UnknownType;  ///< the exception binding behind it, if any
  snmp::ObjectName ObjectName;
  snmp::ObjectIndex ObjectInstanceIndex;
  snmp::OID AttributeOID;
  snmp::OID AttributeInstanceOID;
};

/// What the error status of the answer to a poll of `polled` calls for.
Result<ObjectInventoryAction> NewObjectInventoryActionFromSnmpError(
    const snmp::Packet& packet, ErrorHandlingMethod mode, const snmptype::OIDInventory& polled);

/// What its exception bindings call for, in their order.
std::vector<ObjectInventoryAction> NewObjectInventoryActionFromVarBinds(
    const snmp::Packet& packet, ErrorHandlingMethod mode, const snmptype::OIDInventory& polled);

}  // namespace marrowgate::inventory
