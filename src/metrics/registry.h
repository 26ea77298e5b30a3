#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/metric_family.h>

#include "base/guarded.h"
#include "base/striped_mutex.h"

// Everything here is safe from any thread, and a metric lives as long as its registry.
namespace marrowgate::metrics {

using Labels = std::map<std::string, std::string>;
using MetricFamily = prometheus::MetricFamily;
using MetricType = prometheus::MetricType;

/// Each thread adds to a part of its own, so workers that count every record do not contend.
class Counter {
 public:
  void Inc() { Add(1); }
  void Add(double amount) { parts_[base::OwnStripe()].Increment(amount); }
  double Value() const {
    double sum = 0;
    for (const Part& part : parts_) sum += part.Value();
    return sum;
  }

 private:
  struct alignas(64) Part : prometheus::Counter {};

  std::array<Part, base::kStripes> parts_;
};

class Gauge {
 public:
  void Inc() { gauge_.Increment(); }
  void Dec() { gauge_.Decrement(); }
  void Add(double amount) { gauge_.Increment(amount); }
  void Set(double value) { gauge_.Set(value); }
  double Value() const { return gauge_.Value(); }

 private:
  prometheus::Gauge gauge_;
};

struct Opts {
  /// Those of the three parts that are not empty, joined by underscores.
  std::string FullName() const;

  std::string Namespace;
  std::string Subsystem;
  std::string Name;
  std::string Help;
  metrics::Labels Labels;
};

class Registry;

/// Counters that differ in one label. Each appears when it is first used.
class CounterVec {
 public:
  CounterVec(Registry& registry, Opts opts, std::string varLabel)
      : registry_(registry), opts_(std::move(opts)), varLabel_(std::move(varLabel)) {}

  Counter& With(std::string_view value);
  void Inc(std::string_view value) { With(value).Inc(); }
  void Add(std::string_view value, double amount) { With(value).Add(amount); }

 private:
  Registry& registry_;
  const Opts opts_;
  const std::string varLabel_;
  base::Guarded<std::map<std::string, Counter*, std::less<>>> children_;
};

/// Asking again for the same name and labels gives the same metric. A name that is registered as
/// two types is a programming error, and throws.
class Registry {
 public:
  Counter& NewCounter(const Opts& opts);
  Gauge& NewGauge(const Opts& opts);

  /// `read` is called at every gather, under no lock. What it uses must outlive those calls.
  void NewGaugeFunc(const Opts& opts, std::function<double()> read);
  void NewCounterFunc(const Opts& opts, std::function<double()> read);

  /// The general form of the above: `Read` fills in the value of a sample, and may use `State`.
  struct Series {
    std::shared_ptr<void> State;
    std::function<void(prometheus::ClientMetric&)> Read;
  };

  /// Gives the state of the series that stands under these options: this one, or an earlier one.
  void* Register(const Opts& opts, MetricType type, Series series);

  /// Families sorted by name, their samples by labels.
  std::vector<MetricFamily> Gather() const;

 private:
  struct Family {
    std::string Help;
    MetricType Type;
    std::map<Labels, Series> Members;
  };

  base::Guarded<std::map<std::string, Family>> families_;
};

/// The Prometheus text format, version 0.0.4. Families of one name are merged.
std::string Exposition(std::vector<MetricFamily> families);

}  // namespace marrowgate::metrics
