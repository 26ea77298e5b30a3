/*
 * Turns declared metrics into live series of a registry. SetBuilder files the declarations in
 * three maps, one for each kind, under the full metric name. A Get method finds the declaration,
 * checks the labels of the request against it, and asks the registry for the series with the
 * declared help text. Counter, Gauge and Histogram go through the same path but throw where Get
 * returns an error.
 */
#include "metrics/brenwick/builder.h"

#include <stdexcept>

namespace marrowgate::brenwick {
namespace {

std::string Key(const std::string& name, const std::string& subsystem) {
  // The subsystem goes first in the text although it is the second parameter.
  return fmt::format("jz_{}_{}", subsystem, name);
}

Result<metrics::Opts> Describe(const std::map<std::string, BuildOpts>& declarations,
                               std::string_view kind, const ReadOpts& opts) {
  const auto found = declarations.find(Key(opts.Name, opts.Subsystem));
  if (found == declarations.end()) return Fail("{} not found, {}", kind, opts.Name);
  // Transform drops undeclared labels and adds missing ones as empty, so the comparison fails on
  // both. With the keys service and method, {service=a} becomes {method="", service=a} and is
  // refused.
  if (found->second.LabelKeys.Transform(opts.Labels) != opts.Labels) {
    return Fail("the labels of {} are not those that were declared", found->first);
  }
  return metrics::Opts{"jz", opts.Subsystem, opts.Name, found->second.Help, opts.Labels};
}

template <typename Series>
Series& Require(Result<Series*> series, std::string_view kind) {
  if (!series) throw std::logic_error(fmt::format("failed to get {}: {}", kind, series.error()));
  return **series;
}

}  // namespace

metrics::Labels LabelSet::Transform(const metrics::Labels& labels) const {
  metrics::Labels chosen;
  for (const std::string& key : Strings) chosen[key] = labels.contains(key) ? labels.at(key) : "";
  return chosen;
}

Result<metrics::Counter*> Set::GetCounter(const ReadOpts& opts) const {
  ASSIGN_OR_RETURN(const metrics::Opts series, Describe(counters_, "counter", opts));
  return &registry_->NewCounter(series);
}

Result<metrics::Gauge*> Set::GetGauge(const ReadOpts& opts) const {
  ASSIGN_OR_RETURN(const metrics::Opts series, Describe(gauges_, "gauge", opts));
  return &registry_->NewGauge(series);
}

Result<Histogram*> Set::GetHistogram(const ReadOpts& opts) const {
  ASSIGN_OR_RETURN(const metrics::Opts series, Describe(histograms_, "histogram", opts));
  std::vector<double> buckets = histograms_.at(Key(opts.Name, opts.Subsystem)).Buckets;
  if (buckets.empty()) buckets = {.005, .01, .025, .05, .1, .25, .5, 1, 2.5, 5, 10};
  const auto histogram = std::make_shared<brenwick::Histogram>(buckets);
  // The reader shares ownership of the histogram, which therefore outlives this call.
  const auto read = [histogram](auto& sample) {
    sample.histogram = histogram->Collect().histogram;
  };
  // For a series that is registered already, this gives back the earlier histogram and the new one
  // is dropped, so repeated calls add to the same counts.
  return static_cast<brenwick::Histogram*>(
      registry_->Register(series, metrics::MetricType::Histogram, {histogram, read}));
}

metrics::Counter& Set::Counter(const ReadOpts& opts) const {
  return Require(GetCounter(opts), "counter");
}
metrics::Gauge& Set::Gauge(const ReadOpts& opts) const { return Require(GetGauge(opts), "gauge"); }
Histogram& Set::Histogram(const ReadOpts& opts) const {
  return Require(GetHistogram(opts), "histogram");
}

bool Set::CounterExists(const std::string& name, const std::string& subsystem) const {
  return counters_.contains(Key(name, subsystem));
}

SetBuilder& SetBuilder::Declare(Set::Declarations& declarations, const BuildOpts& opts) {
  // emplace leaves an existing entry alone; an assignment would let the later declaration replace
  // it.
  declarations.emplace(Key(opts.Name, opts.Subsystem), opts);
  return *this;
}

}  // namespace marrowgate::brenwick
