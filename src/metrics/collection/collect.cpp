/*
 * Turns the counters and gauges of two registries into records, again and again. The calling
 * thread gathers metric families into a bounded queue, a pipeline with two workers maps them to
 * records, one thread forwards these to the caller's queue, and another logs the errors of the
 * pipeline. They share the caller's stop token, and Collect returns once it is triggered.
 */
#include "metrics/collection/collect.h"

#include "base/thread.h"
#include "datastreams/pipeline.h"

namespace marrowgate::collection {
namespace {

using metrics::MetricFamily;
using metrics::MetricType;
using Records = std::vector<jzdata::Record>;

constexpr std::chrono::seconds kDefaultInterval(900);
constexpr size_t kFamilyQueueCapacity = 1024;

Records buildMetricRecords(const MetricFamily& family) {
  const bool isCounter = family.type == MetricType::Counter;
  Records records;
  // A histogram, or a family of another type, gives no records.
  if (!isCounter && family.type != MetricType::Gauge) return records;
  for (const auto& sample : family.metric) {
    jzdata::RecordFields& fields = records.emplace_back(jzdata::RecordType::Metric).Fields;
    fields.Set("prometheus.metric.type"_field, isCounter ? "COUNTER" : "GAUGE");
    fields.Set("prometheus.metric.help"_field, family.help);
    for (const auto& [name, value] : sample.label) {
      fields.Set("prometheus.metric.label"_field.Child(name), value);
    }
    fields.Set("prometheus.metric"_field.Child(family.name),
               isCounter ? sample.counter.value : sample.gauge.value);
    // New for each sample at each gathering, so it identifies the record and not the series.
    fields.Set("prometheus.metric.uuid"_field, base::NewUuid());
  }
  return records;
}

}  // namespace

void Collect(const std::stop_token& stop, metrics::Provider& provider, base::Duration interval,
             jzdata::RecordQueue& records, const logger::Logger& rootLog) {
  const logger::Logger log = rootLog.Named("metrics_provider");
  if (interval <= base::Duration::zero()) {
    // Replaced before the warning, which therefore shows the 900 seconds and not the value passed
    // in.
    interval = kDefaultInterval;
    log.Warn("metrics interval is not positive, using the default", {{"interval", interval}});
  }

  base::Queue<MetricFamily> families(kFamilyQueueCapacity);
  const datastreams::ErrorQueue errors = datastreams::NewErrorQueue(2);
  datastreams::Pipeline<MetricFamily, Records> pipeline(stop, datastreams::FromChannel(families),
                                                        errors);
  pipeline.Start([](const datastreams::DataStream<MetricFamily>& source) {
    // With two workers, records of different families may come out in another order than they were
    // gathered.
    return source.FanOut({.Num = 2}).Map<Records>(buildMetricRecords);
  });
  // Both threads are declared after the queues and the pipeline they use, so on return they are
  // joined before those are destroyed. They wait on the caller's token and ignore their own, so
  // the join relies on the caller's stop having been requested, which is also what ends the ticker
  // loop below.
  const std::jthread forwardRecords =
      base::StartThread("metric-records", [&, built = pipeline.Out()](auto) {
        while (auto batch = built->Pop(stop)) records.PushBatch(*batch, stop);
      });
  const std::jthread handleErrors = base::StartThread("metric-errors", [&](auto) {
    while (const auto error = errors->Pop(stop)) {
      log.Error("error processing prometheus metric", {{"error", error->Message}});
    }
  });

  // One registry at a time, because the second takes seconds to sample the CPU.
  const auto gatherMetrics = [&] {
    log.Debug("gathering metrics");
    for (const metrics::Registry* registry :
         {&std::as_const(provider.DefaultRegistry()), &provider.GroupRegistry()}) {
      std::vector<MetricFamily> gathered = registry->Gather();
      // Gathering can take seconds, and a stop may have come meanwhile; the result is then
      // dropped.
      if (!stop.stop_requested()) families.PushBatch(gathered, stop);
    }
  };
  gatherMetrics();
  for (base::Ticker ticker(interval); ticker.Wait(stop);) gatherMetrics();
  log.Info("stopping metric collection");
}

}  // namespace marrowgate::collection
