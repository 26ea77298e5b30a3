#include "inputs/snmpinput/controller/controller.h"

#include <algorithm>

#include "base/process.h"
#include "inputs/snmpinput/controller/shard.h"

namespace marrowgate::controller {
namespace {

// A loop polls some 50,000 instances a second. More loops than needed only make batches smaller.
int LoopCount() { return std::clamp(base::NumCPU() / 4, 1, 8); }

}  // namespace

Controller::Controller(Options options, const logger::Logger& log)
    : options_(std::move(options)), services_(std::make_unique<Services>(options_, log)) {
  for (int loops = LoopCount(); loops > 0; --loops)
    shards_.push_back(std::make_unique<Shard>(*services_));
  services_->SchedulerLog.Info("running");
  services_->OpManagerLog.Info("running");

  // The devices of this moment, since every later change comes as a signal.
  auto devices = options_.DefinitionStore.GetDevices();
  dispatcher_ = base::StartThread("snmp-controller", [this, devices](std::stop_token stop) mutable {
    StartDevices(*std::exchange(devices, nullptr));
    while (!stop.stop_requested()) {
      const auto signal = options_.ControlSignals.Pop(stop);
      if (!signal) break;
      Dispatch(*signal);
    }
  });
}

Controller::~Controller() {
  services_->Log.Info("initiating shutting down");
  dispatcher_ = {};
  shards_.clear();
  for (const auto& log :
       {services_->DiscoveryLog, services_->SchedulerLog, services_->OpManagerLog})
    log.Info("shut down complete");
}

void Controller::StartDevices(const definitionstore::DefinitionMap& devices) {
  const std::vector<snmptype::ControlSignal> changes =
      options_.ChangesSinceLastRun.value_or(std::vector<snmptype::ControlSignal>());
  scheduler::Schedules restored;
  if (options_.ChangesSinceLastRun)
    restored = services_->ScheduleStore.Load(devices, services_->Pool);
  // What was not restored must not come back in a later run, under definitions that have moved on.
  if (!options_.ChangesSinceLastRun || !changes.empty()) services_->ScheduleStore.Touch();

  for (const auto& [id, definition] : devices) {
    const auto schedule = restored.find(id);
    ShardOf(id).Start(definition,
                      schedule == restored.end() ? std::nullopt : std::optional(schedule->second));
  }
  // The others have just started afresh, or not at all, which is all that a signal could ask.
  for (const snmptype::ControlSignal& signal : changes) {
    if (restored.contains(signal.DeviceID)) Dispatch(signal);
  }
}

void Controller::Dispatch(const snmptype::ControlSignal& signal) {
  services_->Log.Debug("receiving control signal",
                       {{"device", signal.DeviceID}, {"type", String(signal.Type)}});
  ShardOf(signal.DeviceID).Apply(signal);
}

Shard& Controller::ShardOf(const snmptype::DeviceID& device) {
  return *shards_[hash_value(device) % shards_.size()];
}

}  // namespace marrowgate::controller
