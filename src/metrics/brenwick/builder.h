#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <prometheus/histogram.h>

#include "base/error.h"
#include "metrics/registry.h"

/// For services that declare their metrics once, by name and label keys, and fetch a labelled
/// series when they count. Each is called "jz_<subsystem>_<name>".
namespace marrowgate::brenwick {

using Histogram = prometheus::Histogram;

struct LabelSet {
  /// Exactly these keys, each with its value in `labels` or else the empty text.
  metrics::Labels Transform(const metrics::Labels& labels) const;

  std::vector<std::string> Strings;
};

struct ReadOpts {
  std::string Name;
  std::string Subsystem;
  metrics::Labels Labels;
};

struct BuildOpts {
  std::string Name;
  std::string Subsystem;
  std::string Help;
  std::vector<double> Buckets;  ///< upper bounds, of a histogram; empty for the usual ones
  LabelSet LabelKeys;
};

/// The declared metrics. Any thread may read them once declaring is over.
class Set {
 public:
  /// The labels must be exactly the declared keys.
  Result<metrics::Counter*> GetCounter(const ReadOpts& opts) const;
  Result<metrics::Gauge*> GetGauge(const ReadOpts& opts) const;
  Result<brenwick::Histogram*> GetHistogram(const ReadOpts& opts) const;

  /// The same, but a failure throws.
  metrics::Counter& Counter(const ReadOpts& opts) const;
  metrics::Gauge& Gauge(const ReadOpts& opts) const;
  brenwick::Histogram& Histogram(const ReadOpts& opts) const;

  bool CounterExists(const std::string& name, const std::string& subsystem) const;

 private:
  friend class SetBuilder;
  using Declarations = std::map<std::string, BuildOpts>;

  explicit Set(metrics::Registry& registry) : registry_(&registry) {}

  metrics::Registry* registry_;
  Declarations counters_;
  Declarations gauges_;
  Declarations histograms_;
};

/// Of two declarations of one metric the first holds.
class SetBuilder {
 public:
  explicit SetBuilder(metrics::Registry& registry) : set_(new Set(registry)) {}

  SetBuilder& WithCounter(const BuildOpts& opts) { return Declare(set_->counters_, opts); }
  SetBuilder& WithGauge(const BuildOpts& opts) { return Declare(set_->gauges_, opts); }
  SetBuilder& WithHistogram(const BuildOpts& opts) { return Declare(set_->histograms_, opts); }
  std::shared_ptr<const Set> Build() const { return set_; }

 private:
  SetBuilder& Declare(Set::Declarations& declarations, const BuildOpts& opts);

  std::shared_ptr<Set> set_;
};

}  // namespace marrowgate::brenwick
