#pragma once

#include <map>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "inputs/snmpinput/controller/device.h"

namespace marrowgate::controller {

/// One event loop, its thread and its devices. Its operations may be called from any thread; they
/// return at once, and take effect in order.
class Shard {
 public:
  explicit Shard(Services& services);

  /// Abandons the requests under way, and hands on the results that have arrived.
  ~Shard();

  /// Resumes the schedule of the last run, or else authenticates and discovers the device.
  void Start(definitionstore::DefinitionPtr definition,
             std::optional<scheduler::DeviceObjectInventory> restored);

  void Apply(snmptype::ControlSignal signal);

 private:
  Device& Add(const def::Device& definition);
  void Handle(const snmptype::ControlSignal& signal);

  Services& services_;
  eventloop::EventLoop loop_;
  icmputils::Pinger pinger_{loop_.Io};
  std::map<snmptype::DeviceID, Device> devices_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> running_;
  std::jthread thread_;
};

}  // namespace marrowgate::controller
