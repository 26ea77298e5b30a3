#pragma once

#include <cstdint>

#include "base/guarded.h"
#include "logger/logger.h"
#include "metrics/groups.h"

namespace marrowgate::scheduler {

/// Counts the devices and instances that are scheduled, in gauges and in the log. Safe from any
/// thread.
class ScheduleCounter {
 public:
  ScheduleCounter(metrics::SnmpInputMetrics& metrics, logger::Logger log)
      : metrics_(metrics), log_(std::move(log)) {}

  void UpdateDeviceCount(int64_t change) {
    Update(deviceCount_, change, metrics_.DevicesScheduledTotal, "device", "totalDeviceCount");
  }
  void UpdateObjectCount(int64_t change) {
    Update(objectCount_, change, metrics_.ObjectsScheduledTotal, "object", "totalObjectCount");
  }

 private:
  void Update(base::Guarded<int64_t>& total, int64_t change, metrics::Gauge& gauge,
              std::string_view noun, std::string_view field);

  metrics::SnmpInputMetrics& metrics_;
  const logger::Logger log_;
  base::Guarded<int64_t> deviceCount_;
  base::Guarded<int64_t> objectCount_;
};

}  // namespace marrowgate::scheduler
