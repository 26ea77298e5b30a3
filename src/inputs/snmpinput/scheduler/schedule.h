#pragma once

#include <string>

#include "inputs/snmpinput/inventory/action.h"
#include "inputs/snmpinput/opmanager/forwarder.h"
#include "inputs/snmpinput/scheduler/schedule_counter.h"
#include "inputs/snmpinput/scheduler/schedule_file.h"

namespace marrowgate::scheduler {

/// What all schedules share.
struct Services {
  /// `Log`, with the fields of an action.
  logger::Logger ActionLog(const snmptype::DeviceID& device,
                           const inventory::ObjectInventoryAction& action) const;

  logger::Logger Log;
  logger::Logger BatchLog;
  ScheduleCounter& Counter;
  inventory::RecordPool& Pool;
};

/// Polls one inventory until it is destroyed: at each tick of an object type, the first of them one
/// interval from now, it puts a batch of one operation for each instance on the device's queue.
class Schedule {
 public:
  /// What it is given by reference must outlive it.
  Schedule(const Services& services, eventloop::EventLoop& loop, const snmptype::DeviceID& device,
           opmanager::Forwarder& queue, SharedInventory inventory,
           const definitionstore::PollIntervals& intervals);
  ~Schedule();

  const SharedInventory& Inventory() const { return inventory_; }

  /// A drop shows at the next tick. One that fails is logged, and gives false.
  bool Apply(const inventory::ObjectInventoryAction& action);

 private:
  eventloop::Task RunObjectType(std::string objectType, base::Duration interval,
                                std::stop_token stop);
  Result<> ApplyAction(const inventory::ObjectInventoryAction& action);
  int64_t InstanceCount() const;

  const Services& services_;
  eventloop::EventLoop& loop_;
  const snmptype::DeviceID& device_;
  opmanager::Forwarder& queue_;
  const SharedInventory inventory_;
  eventloop::Scope tickers_;
};

}  // namespace marrowgate::scheduler
