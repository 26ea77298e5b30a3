/*
 * Keeps metrics by family name and then by labels, and turns them into a page. Registrations end
 * in Register, which stores a function that reads the value. Gather copies the map and calls those
 * functions, and Exposition sorts, merges and serializes the result. The lock guards the map only;
 * counters and gauges are updated without it.
 */
#include "metrics/registry.h"

#include <algorithm>
#include <stdexcept>

#include <prometheus/text_serializer.h>

namespace marrowgate::metrics {

using prometheus::ClientMetric;

std::string Opts::FullName() const {
  std::string name;
  for (const std::string& part : {Namespace, Subsystem, Name}) {
    if (!part.empty()) name += (name.empty() ? "" : "_") + part;
  }
  return name;
}

// The map caches pointers to counters that the registry owns and does not remove. Its lock is held
// while NewCounter takes the registry's, so code that holds the registry's lock must not call
// this.
Counter& CounterVec::With(std::string_view value) {
  const auto children = children_.Lock();
  if (const auto known = children->find(value); known != children->end()) return *known->second;
  Opts opts = opts_;
  opts.Labels[varLabel_] = value;
  return *children->emplace(value, &registry_.NewCounter(opts)).first->second;
}

// The reader shares ownership of the counter. If the series exists already, the earlier counter is
// returned and the new one is dropped.
Counter& Registry::NewCounter(const Opts& opts) {
  const auto counter = std::make_shared<Counter>();
  const auto read = [counter](ClientMetric& sample) { sample.counter.value = counter->Value(); };
  return *static_cast<Counter*>(Register(opts, MetricType::Counter, {counter, read}));
}

Gauge& Registry::NewGauge(const Opts& opts) {
  const auto gauge = std::make_shared<Gauge>();
  const auto read = [gauge](ClientMetric& sample) { sample.gauge.value = gauge->Value(); };
  return *static_cast<Gauge*>(Register(opts, MetricType::Gauge, {gauge, read}));
}

void Registry::NewGaugeFunc(const Opts& opts, std::function<double()> read) {
  Register(opts, MetricType::Gauge,
           {.Read = [read](ClientMetric& sample) { sample.gauge.value = read(); }});
}

void Registry::NewCounterFunc(const Opts& opts, std::function<double()> read) {
  Register(opts, MetricType::Counter,
           {.Read = [read](ClientMetric& sample) { sample.counter.value = read(); }});
}

void* Registry::Register(const Opts& opts, MetricType type, Series series) {
  // Noted now, because `series` may be moved from below.
  const bool hasState = series.State != nullptr;
  const auto families = families_.Lock();
  Family& family = families->try_emplace(opts.FullName(), Family{opts.Help, type}).first->second;
  if (family.Type == type) {
    // An earlier series stays in place, so a second function under the same name and labels is
    // ignored. A series with state and one without cannot stand in for each other: NewCounter has
    // to get a counter back, not null.
    void* state =
        family.Members.try_emplace(opts.Labels, std::move(series)).first->second.State.get();
    if (hasState == (state != nullptr)) return state;
  }
  throw std::logic_error("the metric " + opts.FullName() + " is registered as another type");
}

std::vector<MetricFamily> Registry::Gather() const {
  // The lock lasts only for this copy. Readers may be slow, as the CPU gauges are, and would
  // otherwise hold up registrations.
  const auto snapshot = *families_.Lock();
  std::vector<MetricFamily> gathered;
  for (const auto& [name, family] : snapshot) {
    gathered.push_back({name, family.Help, family.Type});
    for (const auto& [labels, series] : family.Members) {
      ClientMetric& sample = gathered.back().metric.emplace_back();
      for (const auto& [label, value] : labels) sample.label.push_back({label, value});
      series.Read(sample);
    }
  }
  return gathered;
}

std::string Exposition(std::vector<MetricFamily> families) {
  // Merging needs equal names side by side. The sort is stable, so samples keep the order given,
  // and the first family of a name supplies the help and the type.
  std::ranges::stable_sort(families, {}, &MetricFamily::name);
  std::vector<MetricFamily> merged;
  for (MetricFamily& family : families) {
    if (merged.empty() || merged.back().name != family.name) {
      merged.push_back(std::move(family));
    } else {
      std::ranges::move(family.metric, std::back_inserter(merged.back().metric));
    }
  }
  return prometheus::TextSerializer().Serialize(merged);
}

}  // namespace marrowgate::metrics
