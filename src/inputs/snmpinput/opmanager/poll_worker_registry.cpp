/*
 * Keeps a running sum over all devices by applying only the change in a device's count.
 */
#include "inputs/snmpinput/opmanager/poll_worker_registry.h"

#include <utility>

namespace marrowgate::opmanager {

void PollWorkerRegistry::UpdateAndLogOverages(const snmptype::DeviceID& device, int64_t count) {
  const auto counts = workerCounts_.Lock();
  // The exchange returns the old count, 0 for a new device: going from 3 to 5 adds 2.
  counts->Sum += count - std::exchange(counts->ByDevice[device], count);
  if (counts->Sum <= maxNumPollWorkers_) return;
  log_.Warn(
      "exceeded the maximum number of poll workers: decrease the maximum concurrent polls for "
      "device or increase the JZ_INPUT_SNMP_POLLER_WORKER_POOL_SIZE configuration to avoid this "
      "warning",
      {{"maxNumPollWorkers", maxNumPollWorkers_},
       {"currentNumPollWorkers", counts->Sum},
       {"ip", device.IP},
       {"port", device.Port},
       {"devicePollWorkerCount", count}});
}

void PollWorkerRegistry::Remove(const snmptype::DeviceID& device) {
  const auto counts = workerCounts_.Lock();
  // An unknown device gives an empty node, so a repeated removal subtracts nothing.
  if (const auto removed = counts->ByDevice.extract(device)) counts->Sum -= removed.mapped();
}

}  // namespace marrowgate::opmanager
