/*
 * Hands out metric groups and gathers what they register. A group completes the options with its
 * name and labels and passes them to the registry it refers to, so it holds no metrics itself and
 * must not outlive that registry. A provider's groups share one registry, apart from the default
 * one.
 */
#include "metrics/provider.h"

#include <algorithm>

namespace marrowgate::metrics {

// `insert` keeps a label that is there already, so a metric's own value wins over the group's.
// Group `system` and name `disk_used` give `system_disk_used`.
Opts MetricGroup::Describe(std::string name, std::string help, Labels labels) const {
  labels.insert(labels_.begin(), labels_.end());
  return {"", name_, std::move(name), std::move(help), std::move(labels)};
}

Counter& MetricGroup::NewCounter(std::string name, std::string help) const {
  return registry_.NewCounter(Describe(std::move(name), std::move(help)));
}

CounterVec MetricGroup::NewCounterVec(std::string name, std::string help,
                                      std::string varLabel) const {
  return {registry_, Describe(std::move(name), std::move(help)), std::move(varLabel)};
}

Gauge& MetricGroup::NewGauge(std::string name, std::string help) const {
  return registry_.NewGauge(Describe(std::move(name), std::move(help)));
}

void MetricGroup::NewGaugeFunc(std::string name, std::string help, std::function<double()> read,
                               Labels labels) const {
  registry_.NewGaugeFunc(Describe(std::move(name), std::move(help), std::move(labels)),
                         std::move(read));
}

Provider::Provider(std::string_view application, std::string_view instanceName)
    : labels_{{"application", std::string(application)},
              {"instance_name", std::string(instanceName)}} {}

MetricGroup Provider::RegisterMetricGroup(std::string name, metrics::Labels labels) {
  labels.insert(labels_.begin(), labels_.end());
  return {groups_, std::move(name), std::move(labels)};
}

// A name that occurs in both registries appears twice here; Exposition merges the two.
std::vector<MetricFamily> Provider::Gather() const {
  std::vector<MetricFamily> families = default_.Gather();
  std::ranges::move(groups_.Gather(), std::back_inserter(families));
  return families;
}

}  // namespace marrowgate::metrics
