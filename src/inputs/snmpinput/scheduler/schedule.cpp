/*
 * Turns a device's inventory into get operations at fixed intervals and keeps the scheduled counts
 * in step with it. The constructor starts one ticker coroutine for each object type that has
 * instances. At each tick the coroutine reads the instances afresh under the inventory's lock, so
 * what Apply drops is missing from the next batch without a restart. The object count rises by the
 * inventory's size at the start, moves by the difference at each action and falls by what is left
 * at the end.
 */
#include "inputs/snmpinput/scheduler/schedule.h"

namespace marrowgate::scheduler {

logger::Logger Services::ActionLog(const snmptype::DeviceID& device,
                                   const inventory::ObjectInventoryAction& action) const {
  return Log.With({{"device", device},
                   {"type", String(action.Type)},
                   {"objectName", action.ObjectName},
                   {"objectInstanceIndex", action.ObjectInstanceIndex},
                   {"attributeOID", action.AttributeOID.String()},
                   {"attributeInstanceOID", action.AttributeInstanceOID.String()}});
}

Schedule::Schedule(const Services& services, eventloop::EventLoop& loop,
                   const snmptype::DeviceID& device, opmanager::Forwarder& queue,
                   SharedInventory inventory, const definitionstore::PollIntervals& intervals)
    : services_(services),
      loop_(loop),
      device_(device),
      queue_(queue),
      inventory_(std::move(inventory)) {
  services_.Log.Debug("starting schedule", {{"device", device_}});
  services_.Counter.UpdateDeviceCount(1);
  services_.Counter.UpdateObjectCount(InstanceCount());
  for (const auto& [objectType, interval] : intervals) {
    // An inventory only shrinks, so a type without instances needs no ticker.
    if (inventory_->Lock()->OIDInventories(objectType).empty()) continue;
    services_.Log.Debug(
        "starting schedule for object type",
        {{"device", device_}, {"objectType", objectType}, {"pollInterval", interval}});
    eventloop::Spawn(loop_.Io, RunObjectType(objectType, interval, tickers_.Token()));
  }
}

Schedule::~Schedule() {
  services_.Counter.UpdateDeviceCount(-1);
  // Subtracts what is left now, not what was there at the start: with 10 instances of which Apply
  // dropped 2, the count moves by +10, -2 and -8.
  services_.Counter.UpdateObjectCount(-InstanceCount());
  services_.Log.Debug("stopping schedule", {{"device", device_}});
}

int64_t Schedule::InstanceCount() const {
  return static_cast<int64_t>(inventory_->Lock()->TotalObjectInstancesCount());
}

// The type name is taken by value, because the coroutine runs on after the constructor's loop and
// may outlive the map the name came from.
eventloop::Task Schedule::RunObjectType(std::string objectType, base::Duration interval,
                                        std::stop_token stop) {
  // If the stop comes before the task first runs, the schedule may be gone, so the token is read
  // before any member.
  if (stop.stop_requested()) co_return;
  const logger::Logger& log = services_.Log;
  // All batches of this type share one gate and are told apart by ids that count up from 1.
  const auto gate = std::make_shared<poller::BatchGate>(
      objectType, services_.BatchLog.With({{"device", device_}, {"objectType", objectType}}));
  eventloop::Ticks ticks(loop_.Io, interval, stop);

  for (int64_t batchId = 1; co_await ticks.Next(); ++batchId) {
    // This is a copy, and the lock ends with the statement. It is thus not held during the waits
    // below, and a drop made meanwhile does not change the size of a batch already begun.
    auto instances = inventory_->Lock()->OIDInventories(objectType);
    const poller::Batch batch{gate, batchId, std::ssize(instances)};
    const base::Instant time = base::Clock::now();
    log.Debug("sending snmp get operations",
              {{"device", device_}, {"objectType", objectType}, {"operations", batch.Size}});
    for (snmptype::OIDInventoryPtr& instance : instances) {
      // Room is checked again after each wait, since the tickers of other object types fill the
      // same queue and may have taken it. A stop here ends the batch partway.
      while (queue_.Full()) {
        co_await queue_.Room();
        if (stop.stop_requested()) co_return;
      }
      // Saves making the OID texts for an entry that would not be written. It has to come before
      // the instance is moved into the operation.
      if (log.Enabled(logger::Level::Debug)) {
        log.Debug("scheduling snmp get operation",
                  {{"objectType", objectType},
                   {"device", device_},
                   {"oids", snmp::ToStrings(instance->OIDs().ToOIDs())}});
      }
      queue_.Put(poller::GetOp{batch, std::move(instance), time});
    }
  }
}

bool Schedule::Apply(const inventory::ObjectInventoryAction& action) {
  const logger::Logger log = services_.ActionLog(device_, action);
  log.Debug("applying object inventory action");
  const int64_t before = InstanceCount();
  const Result<> applied = ApplyAction(action);
  if (!applied) log.Error("failed to apply object inventory action", {{"error", applied.error()}});
  // One action can drop many instances or none, so the change is measured: 12 before and 9 after
  // gives -3, and a failure that drops nothing gives 0.
  services_.Counter.UpdateObjectCount(InstanceCount() - before);
  return applied.has_value();
}

Result<> Schedule::ApplyAction(const inventory::ObjectInventoryAction& action) {
  using enum inventory::ObjectInventoryActionType;
  // The lock covers the whole action and is released on return, before Apply counts the instances
  // again.
  const auto inventory = inventory_->Lock();
  const snmp::ObjectName& object = action.ObjectName;
  const snmp::ObjectIndex& index = action.ObjectInstanceIndex;
  switch (action.Type) {
    case DropObject:
      if (inventory->DropObject(object)) return {};
      return Fail("failed to drop object");
    case DropObjectInstance:
      if (inventory->DropObjectInstance(object, index)) return {};
      return Fail("failed to drop object instance");
    case DropAttribute:
      if (inventory->DropObjectAttribute(object, action.AttributeOID, services_.Pool)) return {};
      return Fail("failed to drop object attribute");
    case DropAttributeInstance:
      if (inventory->DropObjectAttributeInstance(object, index, action.AttributeInstanceOID,
                                                 services_.Pool))
        return {};
      return Fail("failed to drop object attribute instance");
    // Other types, NoAction among them, leave the inventory as it is and count as applied.
    default: return {};
  }
}

}  // namespace marrowgate::scheduler
