#pragma once

#include <map>
#include <string>

#include "inputs/snmpinput/inventory/object_inventory.h"
#include "inputs/snmpinput/inventory/record_pool.h"
#include "inputs/snmpinput/objectdiscovery/walk_result.h"
#include "snmp/def/object.h"

namespace marrowgate::objectdiscovery {

using ObjectDefinitions = std::map<std::string, def::ObjectPtr>;

/// Turns the walks of a device into its inventory: every instance gets all attributes of its
/// object, overrides are settled, and augmenting objects are merged into those they augment.
/// Where a walk failed, what `previous` knew of the object stands in for it.
inventory::ObjectInventory BuildObjectInventory(const ObjectResults& results,
                                                const ObjectDefinitions& definitions,
                                                const inventory::ObjectInventory& previous,
                                                inventory::RecordPool& pool);

}  // namespace marrowgate::objectdiscovery
