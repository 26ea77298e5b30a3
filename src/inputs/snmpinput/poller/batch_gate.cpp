/*
 * Lets a new batch in only when the one before it is finished.
 */
#include "inputs/snmpinput/poller/batch_gate.h"

namespace marrowgate::poller {

bool BatchGate::Admit(int64_t batchId, int64_t batchSize) {
  if (batchId == id_) return true;
  // A refused batch stays refused even if the current one finishes meanwhile, so it never runs in
  // part and is warned about once.
  if (batchId == skipped_) return false;
  if (remaining_ != 0) {
    skipped_ = batchId;
    log_.Warn(
        "skipping scheduled batch of SNMP GET operations due to previous batch still being "
        "processed: increase the maximum concurrent polls or the polling interval for this device "
        "to avoid skipping scheduled polls",
        {{"pollBatchSize", size_},
         {"remaining", remaining_},
         {"currentBatchId", id_},
         {"skippedBatchId", batchId}});
    return false;
  }
  id_ = batchId;
  size_ = remaining_ = batchSize;
  log_.Debug("starting new snmp batch", {{"batchId", id_}, {"size", size_}});
  return true;
}

}  // namespace marrowgate::poller
