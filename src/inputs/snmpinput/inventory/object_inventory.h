#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "inputs/snmpinput/inventory/record_pool.h"
#include "snmp/snmptype/oid_inventory.h"

namespace marrowgate::inventory {

/// The instances of one object, ordered by index.
using IndexInventory = std::vector<snmptype::OIDInventoryPtr>;

/// What discovery found on one device, less what the device has refused since. A drop replaces an
/// instance's record and never edits it, since operations and results under way share it.
class ObjectInventory {
 public:
  /// The instances must differ in their index, and may come in any order.
  void Set(const snmp::ObjectName& object, IndexInventory instances);

  /// Null if there is no such object.
  const IndexInventory* Get(const snmp::ObjectName& object) const;
  const std::map<snmp::ObjectName, IndexInventory>& Objects() const { return objects_; }

  size_t TotalObjectInstancesCount() const;

  /// The instances of an object type that have an OID left to poll.
  std::vector<snmptype::OIDInventoryPtr> OIDInventories(std::string_view objectType) const;

  /// Gives the number of instances that went with the object.
  std::optional<size_t> DropObject(const snmp::ObjectName& object);

  // These fail if the object or the instance is unknown, but not if it lacks the OID.
  bool DropObjectInstance(const snmp::ObjectName& object, const snmp::ObjectIndex& index);
  bool DropObjectAttribute(const snmp::ObjectName& object, const snmp::OID& attribute,
                           RecordPool& pool);
  bool DropObjectAttributeInstance(const snmp::ObjectName& object, const snmp::ObjectIndex& index,
                                   const snmp::OID& instanceOID, RecordPool& pool);

 private:
  snmptype::OIDInventoryPtr* Find(const snmp::ObjectName& object, const snmp::ObjectIndex& index);

  std::map<snmp::ObjectName, IndexInventory> objects_;
};

}  // namespace marrowgate::inventory
