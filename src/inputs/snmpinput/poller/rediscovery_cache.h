#pragma once

#include <map>
#include <unordered_map>

#include "snmp/snmptype/oid_inventory.h"
#include "snmp/var_bind.h"

namespace marrowgate::poller {

/// The values of one device's tracked attributes, as first seen after its last walk (OnChange) or
/// as last seen (OnReset).
class DeviceRediscoveryCache {
 public:
  /// Compares and stores every tracked binding of an answer. Gives the first whose value calls for
  /// rediscovery, or null. Such a value is not stored, so it calls again until `Clear`.
  const snmp::VarBind* Observe(const snmptype::OIDInventory& polled, const snmp::VarBinds& answer);

  void Clear() { values_.clear(); }

 private:
  std::map<snmp::ObjectName, std::unordered_map<snmp::OID, jzdata::Value>> values_;
};

}  // namespace marrowgate::poller
