/*
 * Queues the operations of one device and passes them on in order while the poller has room,
 * turning withdrawn gets into cancels on the way.
 */
#include "inputs/snmpinput/opmanager/forwarder.h"

namespace marrowgate::opmanager {

void Forwarder::Put(poller::SnmpOp op) {
  queue_.push_back(std::move(op));
  Forward();
}

void Forwarder::Forward() {
  while (!queue_.empty() && !poller_.Full()) {
    Send(std::move(queue_.front()));
    queue_.pop_front();
  }
  if (!Full()) room_.NotifyAll();
}

void Forwarder::Send(poller::SnmpOp op) {
  log_.Debug("received operation for device", {{"device", device_}, {"type", TypeName(op)}});
  if (auto* const get = std::get_if<poller::GetOp>(&op); get && state_.Cancels(get->Time)) {
    log_.Debug("canceling get operation because device is in discovery mode",
               {{"device", device_}, {"deviceState.mode", static_cast<uint8_t>(state_.Mode)}});
    // The cancel keeps the batch, so the poller still counts it off at the gate, which would
    // otherwise go on refusing later batches.
    op = poller::CancelOp{std::move(get->Batch)};
  }
  log_.Debug("forwarding operation to poller", {{"type", TypeName(op)}});
  poller_.Send(std::move(op));
}

}  // namespace marrowgate::opmanager
