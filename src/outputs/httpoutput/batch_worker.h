#pragma once

#include <stop_token>
#include <vector>

#include "base/thread.h"
#include "outputs/httpoutput/engine.h"

namespace marrowgate::httpoutput {

/// Encodes records straight into one body per batch id, and hands a body on when it is full or its
/// deadline passes. One thread does both, so nothing here is locked.
class HttpBatchWorker {
 public:
  /// `abandon` ends its waits, at the cost of the records that it holds.
  HttpBatchWorker(Engine& engine, logger::Logger log, std::stop_token abandon);

  /// Returns when the queue is closed and all its records are handed on.
  void Run(jzdata::RecordQueue& queue);

 private:
  struct Batch {
    BatchPayload Filling;
    decltype(BatchStrategy::PreprocessRecord) PreprocessRecord;
    base::Ticker Deadline;
    logger::Logger Log;
  };

  void ReceiveAll(std::vector<jzdata::Record>& records);
  Result<> Receive(jzdata::Record& record);
  Result<> Add(Batch& batch, jzdata::Record& record);
  void Flush(Batch& batch);
  void ReleaseSpare();
  base::Instant NextDeadline() const;

  Engine& engine_;
  const logger::Logger log_;
  const std::stop_token abandon_;
  std::vector<Batch> batches_;
  std::array<Batch*, jzdata::kRecordTypeCount> routes_{};
};

}  // namespace marrowgate::httpoutput
