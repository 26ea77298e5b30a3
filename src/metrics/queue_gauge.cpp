/*
 * Watches how full a queue is in two ways: a background thread logs when a threshold is reached,
 * and a gauge works out the ratio at each gather. Both read the queue through a reference and
 * share nothing else. ForSnmpProcessor supplies the name, labels and messages for one such queue.
 */
#include "metrics/queue_gauge.h"

#include <algorithm>

#include "base/thread.h"

namespace marrowgate::metrics {
namespace {

constexpr std::chrono::seconds kDefaultInterval(20);

// A queue without capacity counts as empty, which avoids a division by zero.
double FillRatio(const base::QueueBase& queue) {
  if (queue.Capacity() == 0) return 0;
  return static_cast<double>(queue.Size()) / static_cast<double>(queue.Capacity());
}

}  // namespace

std::vector<QueueGaugeThresholdLog> FillThresholds(std::string_view queueName) {
  std::vector<QueueGaugeThresholdLog> logs;
  for (const double threshold : {0.75, 0.9}) {
    logs.push_back(
        {threshold,
         fmt::format("{} is {:.0f}% full. This is normal when the collector is starting. If it "
                     "persists for hours, it may indicate that your system is under-resourced.",
                     queueName, threshold * 100)});
  }
  return logs;
}

QueueGauge::QueueGauge(const base::QueueBase& queue, Registry& registry, const Opts& opts,
                       base::Duration interval, std::vector<QueueGaugeThresholdLog> thresholdLogs,
                       const logger::Logger& log) {
  // Without thresholds, neither the thread nor the gauge is set up.
  if (thresholdLogs.empty()) return;
  if (interval <= base::Duration::zero()) {
    interval = kDefaultInterval;
    log.Warn("queue size log interval is not positive, using the default",
             {{"interval", interval}});
  }
  // Highest first, so the loop below stops at the highest threshold reached: a ratio of 0.92 logs
  // only the 90 % message, and 0.8 the 75 % one.
  std::ranges::sort(thresholdLogs, std::greater(), &QueueGaugeThresholdLog::Threshold);
  // The closure refers to the queue and copies the rest, but does not hold `this`, so a QueueGauge
  // can be moved while the thread runs.
  checks_ = base::Every("queue-gauge", interval, [&queue, thresholdLogs, log] {
    const double ratio = FillRatio(queue);
    for (const auto& [threshold, message] : thresholdLogs) {
      if (ratio >= threshold) return log.Info(message);
    }
  });
  registry.NewGaugeFunc(opts, [&queue] { return FillRatio(queue); });
}

QueueGauge QueueGauge::ForSnmpProcessor(const base::QueueBase& queue, Provider& provider,
                                        base::Duration interval, const logger::Logger& log) {
  // The default registry adds no labels of its own, so the provider's are passed here.
  const Opts opts{.Subsystem = "snmp_processor",
                  .Name = "record_queue_util",
                  .Help = "Record queue size to capacity ratio (queue utilization).",
                  .Labels = provider.Labels()};
  return {queue,
          provider.DefaultRegistry(),
          opts,
          interval,
          FillThresholds("snmp processor to output writer"),
          log};
}

}  // namespace marrowgate::metrics
