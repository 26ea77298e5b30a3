#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "metrics/registry.h"

namespace marrowgate::metrics {

/// Makes the metrics of one component. Each is named with the group's name and an underscore, and
/// carries the group's labels.
class MetricGroup {
 public:
  MetricGroup(Registry& registry, std::string name, Labels labels)
      : registry_(registry), name_(std::move(name)), labels_(std::move(labels)) {}

  Counter& NewCounter(std::string name, std::string help) const;
  CounterVec NewCounterVec(std::string name, std::string help, std::string varLabel) const;
  Gauge& NewGauge(std::string name, std::string help) const;
  void NewGaugeFunc(std::string name, std::string help, std::function<double()> read,
                    Labels labels = {}) const;

 private:
  Opts Describe(std::string name, std::string help, Labels labels = {}) const;

  Registry& registry_;
  std::string name_;
  Labels labels_;
};

/// The metrics of a process, in two registries: one for groups, and the default one, which also
/// holds the standard process metrics and goes into support bundles.
class Provider {
 public:
  Provider(std::string_view application, std::string_view instanceName);

  /// "application" and "instance_name"
  const metrics::Labels& Labels() const { return labels_; }

  /// A group whose metrics also carry the provider's labels.
  MetricGroup RegisterMetricGroup(std::string name, metrics::Labels labels = {});

  /// Metrics made here carry only the labels that their maker gives.
  Registry& DefaultRegistry() { return default_; }

  const Registry& GroupRegistry() const { return groups_; }

  /// The default registry's families, then the groups'.
  std::vector<MetricFamily> Gather() const;

 private:
  const metrics::Labels labels_;
  Registry default_;
  Registry groups_;
};

}  // namespace marrowgate::metrics
