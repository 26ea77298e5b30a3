#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "logger/logger.h"
#include "metrics/provider.h"

namespace marrowgate::metrics {

/// Bytes, of memory or of a file system.
struct Usage {
  double Total = 0;
  double Available = 0;
  double Used = 0;
  double UsedPercent = 0;
};

struct Partition {
  std::string Device;
  std::string MountPoint;
};

/// Figures of the machine and of this process. One that cannot be read is zero, and logged.
class Stats {
 public:
  /// `stop` cuts short the second that each CPU figure takes.
  Stats(const logger::Logger& log, std::stop_token stop)
      : log_(log.Named("system-stats")), stop_(std::move(stop)) {}

  double ProcessMemoryUsagePercent() const;
  double ProcessCPUUsagePercent() const;  ///< 100 is one processor
  Usage SystemMemoryStats() const;
  double SystemCPUUsagePercent() const;
  std::vector<Partition> SystemDiskPartitions() const;
  Usage SystemDiskUsageByPartition(const std::string& mountPoint) const;

 private:
  template <typename T>
  T OrZero(Result<T> figure, std::string_view what) const;

  logger::Logger log_;
  std::stop_token stop_;
};

/// Registers the groups "system" and "process". Fails, registering neither, without /proc.
Result<> RegisterSystemMetrics(Provider& provider, const Stats& stats);

/// The `process_` metrics that every Prometheus client exports.
void RegisterStandardCollectors(Registry& registry);

}  // namespace marrowgate::metrics
