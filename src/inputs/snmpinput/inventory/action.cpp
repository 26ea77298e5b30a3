/*
 * Turns what an SNMP answer complains of into edits of the inventory, without applying them. The
 * error status of the whole packet gives one action: `TypeFor` picks its type from the status and
 * the mode, and the caller then fills in the target from the polled record or the answer's
 * bindings. Exception bindings are judged one by one and can give several actions.
 */
#include "inputs/snmpinput/inventory/action.h"

#include <array>

namespace marrowgate::inventory {
namespace {

using enum ObjectInventoryActionType;
using snmp::ErrorStatus;

ObjectInventoryActionType TypeFor(ErrorStatus status, ErrorHandlingMethod mode) {
  if (mode == ErrorHandlingMethod::None) return NoAction;
  switch (status) {
    case ErrorStatus::TooBig: return DropObjectInstance;
    case ErrorStatus::NoSuchName:
    case ErrorStatus::GenErr:
      return mode == ErrorHandlingMethod::Full ? DropAttributeInstance : NoAction;
    case ErrorStatus::BadValue:
    case ErrorStatus::InconsistentName: return DropAttributeInstance;
    case ErrorStatus::ReadOnly:
    case ErrorStatus::NoAccess: return DropAttribute;
    case ErrorStatus::AuthorizationError: return DropObject;
    default: return NoAction;
  }
}

}  // namespace

// Text that matches neither word gives `Full`, and the match is case-sensitive, so "None" gives
// `Full` too.
ErrorHandlingMethod ParseErrorHandlingMethod(std::string_view text) {
  if (text == "none") return ErrorHandlingMethod::None;
  return text == "partial" ? ErrorHandlingMethod::Partial : ErrorHandlingMethod::Full;
}

std::string_view String(ObjectInventoryActionType type) {
  constexpr std::array<std::string_view, 6> kNames = {"NoAction",      "DropDevice",
                                                      "DropObject",    "DropObjectInstance",
                                                      "DropAttribute", "DropAttributeInstance"};
  // The enumerator's value is the index, so the names must keep the order of the enum.
  return kNames[static_cast<size_t>(type)];
}

Result<ObjectInventoryAction> NewObjectInventoryActionFromSnmpError(
    const snmp::Packet& packet, ErrorHandlingMethod mode, const snmptype::OIDInventory& polled) {
  const snmptype::PolledObject& object = *polled.Object();
  ObjectInventoryAction action{.Type = TypeFor(packet.Error, mode),
                               .ObjectName = object.ObjectDefName};
  // These two types concern the whole poll and need no binding, so they return before the error
  // index is looked at. `TooBig` with index 0 still drops the instance.
  if (action.Type == DropObject) return action;
  if (action.Type == DropObjectInstance) {
    action.ObjectInstanceIndex = polled.Index();
    return action;
  }

  if (action.Type == DropAttribute && object.Attributes.empty()) return Fail("GetOIDs is empty");
  // An error that names no binding is no attribute's fault.
  if (action.Type == NoAction || packet.WireErrorIndex == 0) return ObjectInventoryAction();
  // The wire counts from 1, so index 3 means position 2.
  const size_t position = packet.WireErrorIndex - 1;
  if (action.Type == DropAttribute) {
    // The position is applied to the polled attributes, which assumes that the request bound them
    // in this order. The other branch takes the OID from the answer itself.
    if (position >= object.Attributes.size())
      return Fail("packet.ErrorIndex is out of range for GetOIDs");
    action.AttributeOID = object.Attributes[position].OID;
  } else {
    if (position >= packet.VarBinds.size())
      return Fail("packet.ErrorIndex is out of range for packet.VarBinds");
    action.ObjectInstanceIndex = polled.Index();
    action.AttributeInstanceOID = packet.VarBinds[position].OID;
  }
  return action;
}

std::vector<ObjectInventoryAction> NewObjectInventoryActionFromVarBinds(
    const snmp::Packet& packet, ErrorHandlingMethod mode, const snmptype::OIDInventory& polled) {
  std::vector<ObjectInventoryAction> actions;
  if (mode != ErrorHandlingMethod::Full) return actions;
  for (size_t position = 0; position < packet.VarBinds.size(); ++position) {
    const snmp::VarBind& binding = packet.VarBinds[position];
    if (!IsException(binding.Type)) continue;
    ObjectInventoryAction action{.Cause = binding.Type,
                                 .ObjectName = polled.Object()->ObjectDefName};
    // Only this exception is limited to one row; the others drop the attribute from every instance
    // of the object. The OID needs no check here, as `DropObjectAttributeInstance` looks it up and
    // changes nothing if it is not polled.
    if (binding.Type == snmp::Asn1BER::NoSuchInstance) {
      action.Type = DropAttributeInstance;
      action.ObjectInstanceIndex = polled.Index();
      action.AttributeInstanceOID = binding.OID;
    } else if (const auto* const attribute = polled.Find(binding.OID, position)) {
      action.Type = DropAttribute;
      action.AttributeOID = attribute->OID;
    } else {
      continue;  // never asked for: as a prefix it could take every attribute with it
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

}  // namespace marrowgate::inventory
