/*
 * Holds the QoS names of each device behind one lock. A load swaps in a whole device at once and a
 * lookup copies its answer out, so a reader never sees half of a load.
 */
#include "snmp/ciscoqoscache/cisco_qos_cache.h"

#include "base/find.h"

namespace marrowgate::ciscoqoscache {

using base::Find;

void CiscoQosCache::Replace(const snmptype::DeviceID& device, QosStore store,
                            QosNetIfNameMapping ifNames) {
  Device fresh{std::move(store), std::move(ifNames)};
  std::swap((*devices_.Lock())[device], fresh);  // the former is freed outside the lock
}

std::optional<QosDetails> CiscoQosCache::FetchQosDetails(const FetchParams& params) const {
  const auto devices = devices_.Read();
  // A null from one lookup skips those after it, so an unknown device, policy or object all give
  // nullopt.
  const Device* device = Find(*devices, params.DeviceId);
  const auto* policy = device ? Find(device->Store, params.CbQosPolicyIndex) : nullptr;
  const QosDetails* details = policy ? Find(*policy, params.CbQosObjectsIndex) : nullptr;
  // Copied while the lock is still held, since a Replace may free the original afterwards.
  return details ? std::optional(*details) : std::nullopt;
}

std::string CiscoQosCache::FetchIfName(const FetchParams& params) const {
  const auto devices = devices_.Read();
  const Device* device = Find(*devices, params.DeviceId);
  const std::string* name = device ? Find(device->IfNames, params.CbQosPolicyIndex) : nullptr;
  return name ? *name : "";
}

}  // namespace marrowgate::ciscoqoscache
