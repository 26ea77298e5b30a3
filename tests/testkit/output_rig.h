#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "base/runner.h"
#include "jzdata/streams.h"
#include "metrics/provider.h"
#include "testkit/captured_log.h"

namespace marrowgate::testkit {

using FieldList = std::initializer_list<std::pair<std::string_view, jzdata::Value>>;

inline jzdata::Record MakeRecord(jzdata::RecordType type, FieldList fields, FieldList rev = {}) {
  jzdata::Record record(type);
  for (const auto& [name, value] : fields)
    record.Assign(jzdata::FieldName::Intern(name), value, false);
  for (const auto& [name, value] : rev) record.Assign(jzdata::FieldName::Intern(name), value, true);
  return record;
}

/// Stands where the shell and the writer do, around one output. Its user links jzdata and metrics.
struct OutputRig {
  void Start(base::RunnerPtr output) {
    Output = std::move(output);
    Output->Run();
  }

  jzdata::RecordQueue& Queue() const { return *Streams.OutputStreams().at(0).Stream; }
  void Send(jzdata::RecordType type, FieldList fields, FieldList rev = {}) const {
    Queue().Push(MakeRecord(type, fields, rev));
  }

  /// Shuts down gracefully.
  void Finish() const {
    Streams.Close();
    Output->Stop();
  }

  /// The sum of a counter over all its labels.
  double Count(std::string_view name) const {
    double sum = 0;
    for (const metrics::MetricFamily& family : Metrics.Gather()) {
      if (family.name != name) continue;
      for (const auto& sample : family.metric) sum += sample.counter.value;
    }
    return sum;
  }

  CapturedLog Log;
  metrics::Provider Metrics{"talvenor", "test"};
  jzdata::OutputStreamManager Streams;
  base::RunnerPtr Output;
};

}  // namespace marrowgate::testkit
