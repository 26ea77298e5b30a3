#pragma once

#include <memory>
#include <vector>

#include "base/guarded.h"
#include "inputs/snmpinput/eventloop/task.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::eventloop {

/// One loop's way onto the result queue. It gathers results for a few milliseconds, so that many
/// cost the processor one wake-up, and never blocks: while the queue is full it keeps them, and
/// tasks wait for `Room` before they ask a device for more.
class ResultOutlet {
 public:
  ResultOutlet(boost::asio::io_context& loop, snmptype::GetResultQueue& queue);
  ~ResultOutlet();

  void Put(snmptype::SnmpOpGetResult&& result);

  bool Full() const { return full_; }
  Task Room() { return room_.Wait(); }

  /// Ends all waits, so that the loop can run out.
  void Close();

  /// Once the loop has ended: hands on what is left, unless nothing reads the queue any more.
  void Drain();

 private:
  void Flush();

  boost::asio::io_context& loop_;
  snmptype::GetResultQueue& queue_;
  std::vector<snmptype::SnmpOpGetResult> batch_;
  boost::asio::steady_timer linger_;
  bool lingering_ = false;
  bool full_ = false;
  Condition room_;
  // How the queue's reader reaches this outlet; null once it is closed.
  std::shared_ptr<base::Guarded<ResultOutlet*>> handle_;
};

}  // namespace marrowgate::eventloop
