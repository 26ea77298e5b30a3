#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "base/error.h"
#include "base/guarded.h"
#include "snmp/snmptype/oid_inventory.h"

namespace marrowgate::inventory {

/// Gives every device the same record for the same object or instance, so that a fleet of like
/// devices costs one pointer a row. It keeps no record alive. Safe from any thread.
class RecordPool {
 public:
  snmptype::PolledObjectPtr Object(snmptype::PolledObject object);

  /// `object` must come from this pool.
  Result<snmptype::OIDInventoryPtr> Instance(const snmptype::PolledObjectPtr& object,
                                             const snmp::ObjectIndex& index);

 private:
  // A live instance keeps its object alive, so a reused address finds only expired entries.
  using InstanceKey = std::pair<const snmptype::PolledObject*, snmp::ObjectIndex>;

  struct Records {
    void ForgetExpired();

    std::multimap<snmp::ObjectName, std::weak_ptr<const snmptype::PolledObject>> Objects;
    std::map<InstanceKey, std::weak_ptr<const snmptype::OIDInventory>> Instances;
    size_t SweepAt = 0;
  };

  base::Guarded<Records> records_;
};

}  // namespace marrowgate::inventory
