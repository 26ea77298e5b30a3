#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/queue.h"
#include "logger/logger.h"
#include "metrics/provider.h"

namespace marrowgate::metrics {

struct QueueGaugeThresholdLog {
  double Threshold;  ///< a fill ratio from 0 to 1
  std::string LogMessage;
};

/// The usual messages at 75 % and 90 %, for a queue such as "snmp processor to output writer".
std::vector<QueueGaugeThresholdLog> FillThresholds(std::string_view queueName);

/// Exports how full a queue is, and at every check logs the highest threshold that it has reached.
/// It runs from its making to its destruction. The queue must outlive the registry's gathers.
class QueueGauge {
 public:
  /// An interval that is not positive becomes 20 seconds, with a warning.
  QueueGauge(const base::QueueBase& queue, Registry& registry, const Opts& opts,
             base::Duration interval, std::vector<QueueGaugeThresholdLog> thresholdLogs,
             const logger::Logger& log);

  /// The gauge of the SNMP processor's record queue.
  static QueueGauge ForSnmpProcessor(const base::QueueBase& queue, Provider& provider,
                                     base::Duration interval, const logger::Logger& log);

 private:
  std::jthread checks_;
};

}  // namespace marrowgate::metrics
