#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "snmp/client_opts.h"
#include "snmp/def/device.h"
#include "snmp/def/object.h"
#include "snmp/snmptype/device_id.h"

namespace marrowgate::definitionstore {

/// Objects by their ids.
using ObjectStore = std::map<snmp::ObjectName, def::ObjectPtr>;

/// By object type. The empty type is that of the objects that have none.
using PollIntervals = std::map<std::string, base::Duration>;

struct WalkOID {
  bool operator==(const WalkOID&) const = default;

  snmp::ObjectName ObjectName;
  std::string OID;
};

/// What the discovery of one device walks.
struct WalkOperationOIDs {
  std::vector<WalkOID> DiscoveryOIDs;
  std::vector<WalkOID> OverrideOIDs;
};

/// One device, with its defaults applied, and all that it polls.
struct Definition {
  std::string DeviceName;
  def::Device Device;
  /// Never null. Devices with the same device groups share one, and all share the objects.
  std::shared_ptr<const definitionstore::ObjectStore> ObjectStore;
};

using DefinitionPtr = std::shared_ptr<const Definition>;
using DefinitionMap = std::map<snmptype::DeviceID, DefinitionPtr>;

/// The candidates in the order of trial: one for each community, or version-3 credential.
std::vector<snmp::ClientOpts> BuildClientOpts(const def::Device& device);

/// All are positive: an object type without an interval takes the device's.
PollIntervals GetPollIntervals(const def::Device& device);

Result<WalkOperationOIDs> BuildWalkOperationOIDs(const ObjectStore& objects);

}  // namespace marrowgate::definitionstore
