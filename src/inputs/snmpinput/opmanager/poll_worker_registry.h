#pragma once

#include <cstdint>
#include <map>

#include "base/guarded.h"
#include "logger/logger.h"
#include "snmp/snmptype/device_id.h"

namespace marrowgate::opmanager {

/// Adds up the concurrent polls of all devices and warns above a threshold. It limits nothing.
/// Safe from any thread.
class PollWorkerRegistry {
 public:
  PollWorkerRegistry(int64_t maxNumPollWorkers, const logger::Logger& log)
      : maxNumPollWorkers_(maxNumPollWorkers), log_(log.Named("poll_worker_registry")) {}

  void UpdateAndLogOverages(const snmptype::DeviceID& device, int64_t count);
  void Remove(const snmptype::DeviceID& device);

 private:
  struct Counts {
    std::map<snmptype::DeviceID, int64_t> ByDevice;
    int64_t Sum = 0;
  };

  const int64_t maxNumPollWorkers_;
  const logger::Logger log_;
  base::Guarded<Counts> workerCounts_;
};

}  // namespace marrowgate::opmanager
