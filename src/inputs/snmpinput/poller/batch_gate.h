#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "logger/logger.h"

namespace marrowgate::poller {

/// Keeps the polls of one object type from piling up: while a batch is unfinished, later ones are
/// refused whole. A gate belongs to one schedule, so the polls that a replaced schedule left behind
/// cannot disturb the count of the new one.
class BatchGate {
 public:
  BatchGate(std::string objectType, logger::Logger log)
      : objectType_(std::move(objectType)), log_(std::move(log)) {}

  const std::string& ObjectType() const { return objectType_; }

  /// Asked for each operation, in the order in which they were made. Ids start at 1.
  bool Admit(int64_t batchId, int64_t batchSize);

  /// Called for each operation that was admitted.
  void FinishOp() { remaining_ -= remaining_ > 0; }

 private:
  std::string objectType_;
  logger::Logger log_;
  int64_t id_ = 0;
  int64_t size_ = 0;
  int64_t remaining_ = 0;
  int64_t skipped_ = 0;
};

/// The operations of one tick of one object type.
struct Batch {
  std::shared_ptr<BatchGate> Gate;
  int64_t Id;
  int64_t Size;
};

}  // namespace marrowgate::poller
