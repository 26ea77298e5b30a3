#pragma once

#include <array>
#include <cstdint>

#include "base/queue.h"
#include "metrics/groups.h"
#include "outputs/httpoutput/http_output.h"

namespace marrowgate::httpoutput {

/// Records by type. Counters are fed from these a batch at a time.
class RecordCount {
 public:
  void Increment(jzdata::RecordType type) { ++counts_[static_cast<size_t>(type)]; }

  void AddTo(metrics::CounterVec& counters) const {
    for (size_t type = 0; type < counts_.size(); ++type) {
      if (counts_[type] == 0) continue;
      counters.Add(DataStoreLabel(static_cast<jzdata::RecordType>(type)),
                   static_cast<double>(counts_[type]));
    }
  }

 private:
  std::array<uint64_t, jzdata::kRecordTypeCount> counts_{};
};

/// One body.
struct BatchPayload {
  std::string_view BatchId;
  const BatchStrategy* Strategy;
  RecordCount Records;
  base::Buffer Body;
};

/// What the workers of one output share.
struct Engine {
  static constexpr size_t kWaitingBodies = 16;

  const httpoutput::Options Options;
  metrics::OutputMetrics Metrics;
  base::Queue<BatchPayload> Payloads{kWaitingBodies};

  /// The memory of sent bodies. Fresh pages for each would cost as much as the encoding.
  base::Queue<base::Buffer> Spares{kWaitingBodies};
};

}  // namespace marrowgate::httpoutput
