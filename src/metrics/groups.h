/*
 * Bundles the metrics of a module into structs that register them under a common name prefix and
 * common labels. Group is declared first in each, because the members after it are initialised
 * from it in order of declaration. A CounterVec takes the value of one more label at each count,
 * and its series appears at the first use, whereas a plain counter is on the page from the start.
 * GetMetricsDocuments finds the output and cache metrics by their full names, so renaming one here
 * changes the usage report.
 */
#pragma once

#include <string>

#include "metrics/provider.h"

// The metric groups of the modules. Making one registers it.
namespace marrowgate::metrics {

struct SnmpInputMetrics {
  explicit SnmpInputMetrics(Provider& provider)
      : Group(provider.RegisterMetricGroup("snmp_input")) {}

  const MetricGroup Group;
  // The last argument names the label; its value comes with the count, as in
  // PollTotal.Inc("walk").
  CounterVec PollTotal =
      Group.NewCounterVec("poll_total", "Total count of object polls", "poll_type");
  CounterVec PollErrTotal =
      Group.NewCounterVec("poll_err_total", "Total count of object poll errors", "err");
  Gauge& DevicesScheduledTotal =
      Group.NewGauge("devices_scheduled_total", "Total count of devices scheduled for polling");
  Gauge& ObjectsScheduledTotal =
      Group.NewGauge("objects_scheduled_total", "Total count of objects scheduled for polling");
};

struct SnmpProcessorMetrics {
  explicit SnmpProcessorMetrics(Provider& provider)
      : Group(provider.RegisterMetricGroup("snmp_processor")) {}

  const MetricGroup Group;
  Counter& RecordsTotal = Group.NewCounter("records_total", "Total count of records processed");
  Counter& RecordsErrTotal =
      Group.NewCounter("records_err_total", "Total count of errored records the processor handles");
};

/// The value of "record_type" is the data-store label.
struct OutputMetrics {
  // Both labels go on the whole group. They are what lets the usage report keep the figures of two
  // outputs apart when it pairs samples.
  OutputMetrics(Provider& provider, std::string confNamespace, std::string output)
      : Group(provider.RegisterMetricGroup(
            "outputs", {{"namespace", std::move(confNamespace)}, {"output", std::move(output)}})) {}

  const MetricGroup Group;
  CounterVec RecordsReceived = Group.NewCounterVec(
      "records_received_total", "Total count of records the output receives.", "record_type");
  CounterVec RecordsSent = Group.NewCounterVec(
      "records_sent_total", "Total count of records the output sent.", "record_type");
  // Until some output has counted an errored record, this family is absent from the page, and the
  // usage report then has no document for the outputs.
  CounterVec ErroredRecords = Group.NewCounterVec(
      "records_errored_total", "Total count of errored records the output sent.", "record_type");
  Counter& BulkRequests =
      Group.NewCounter("bulk_requests_total", "Total count of bulk requests the output sent.");
  Counter& ErroredBulkRequests =
      Group.NewCounter("bulk_requests_errored_total", "Total count of errored bulk requests");
};

struct CacheMetrics {
  CacheMetrics(Provider& provider, std::string cacheName)
      : Group(provider.RegisterMetricGroup("cache", {{"cache_name", std::move(cacheName)}})) {}

  /// The same metrics in a registry of the caller's choice.
  CacheMetrics(Registry& registry, Labels labels) : Group(registry, "cache", std::move(labels)) {}

  // The usage report makes its cache documents from the samples of cache_entries_total, so a cache
  // whose size is not registered here does not appear in it.
  void RegisterCacheSizeMetric(std::function<double()> size) const {
    Group.NewGaugeFunc("entries_total", "Total count of cache entries.", std::move(size));
  }

  const MetricGroup Group;
  // The prefix makes this cache_hits_total on the page.
  Counter& HitsTotal = Group.NewCounter("hits_total", "Total count of cache hits.");
  Counter& MissesTotal = Group.NewCounter("misses_total", "Total count of cache misses.");
};

}  // namespace marrowgate::metrics
