#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "inputs/snmpinput/definitionstore/definition.h"
#include "inputs/snmpinput/inventory/object_inventory.h"

// The content of "schedule-store.gob": JSON, in which what devices share is written once.
namespace marrowgate::scheduler {

/// The device's loop edits it, and the persistor reads it.
using SharedInventory = std::shared_ptr<base::Guarded<inventory::ObjectInventory>>;

struct DeviceObjectInventory {
  std::shared_ptr<const snmp::ClientOpts> SnmpClientOpts;
  SharedInventory ObjectInventory;
};

using Schedules = std::map<snmptype::DeviceID, DeviceObjectInventory>;

/// Of the options it keeps only a salted digest of the credential.
Result<std::string> EncodeSchedules(const Schedules& schedules);

/// Each schedule takes the candidate of its device whose credential matches that digest. One whose
/// device or credential is no longer defined is left out.
Result<Schedules> DecodeSchedules(std::string_view text,
                                  const definitionstore::DefinitionMap& definitions,
                                  inventory::RecordPool& pool);

}  // namespace marrowgate::scheduler
