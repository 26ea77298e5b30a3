#pragma once

#include <deque>

#include "inputs/snmpinput/opmanager/device_state.h"
#include "inputs/snmpinput/poller/poller.h"

namespace marrowgate::opmanager {

/// The operation queue of one device. It holds the backlog, and feeds the poller in order.
class Forwarder {
 public:
  /// All that it is given must outlive it.
  Forwarder(eventloop::EventLoop& loop, const snmptype::DeviceID& device, const DeviceState& state,
            poller::Poller& poller, size_t capacity, const logger::Logger& log)
      : device_(device),
        state_(state),
        poller_(poller),
        capacity_(capacity),
        log_(log),
        room_(loop.Io) {}

  /// Never refuses. Those who put many first wait for `Room` while it is `Full`.
  void Put(poller::SnmpOp op);
  bool Full() const { return queue_.size() >= capacity_ && poller_.Full(); }
  eventloop::Task Room() { return room_.Wait(); }

  /// Hands the poller as much as it has room for.
  void Forward();

 private:
  void Send(poller::SnmpOp op);

  const snmptype::DeviceID& device_;
  const DeviceState& state_;
  poller::Poller& poller_;
  const size_t capacity_;
  const logger::Logger& log_;
  std::deque<poller::SnmpOp> queue_;
  eventloop::Condition room_;
};

}  // namespace marrowgate::opmanager
