/*
 * Runs one device as a small state machine on its loop: an authentication check finds client
 * options that work, a walk yields an object inventory, and a schedule polls that inventory. The
 * answers come back through the callbacks made in Reports and Configure, and they choose the next
 * step. BeginDiscovery precedes each check or walk that is sent, and each answer lowers
 * discoveries_ again. What a failed step leaves undone is noted in owed_, for a later availability
 * check to pick up.
 */
#include "inputs/snmpinput/controller/device.h"

#include <functional>

#include "inputs/snmpinput/objectdiscovery/stages.h"

namespace marrowgate::controller {
namespace {

using eventloop::ClientOptsPtr;
using opmanager::DeviceStateMode;

// The definition's options for the credential of `opts`, or null if it has been withdrawn.
ClientOptsPtr WithSameCredential(const snmp::ClientOpts& opts, const def::Device& definition) {
  // Version, community and version-3 credential identify a candidate. Timeouts, retries and limits
  // are not compared, so a change in those still matches and the result carries the new values.
  for (snmp::ClientOpts& candidate : definitionstore::BuildClientOpts(definition)) {
    if (candidate.Version == opts.Version && candidate.Community == opts.Community &&
        candidate.V3Credential == opts.V3Credential)
      return std::make_shared<const snmp::ClientOpts>(std::move(candidate));
  }
  return nullptr;
}

}  // namespace

Device::Device(Services& services, eventloop::EventLoop& loop, icmputils::Pinger& pinger,
               const def::Device& definition)
    : services_(services),
      loop_(loop),
      pinger_(pinger),
      id_{definition.IP, definition.Port},
      poller_(services.Poller, loop, id_, definition.MaxConcurrentPolls, Reports()),
      forwarder_(loop, id_, state_, poller_, services.Options.DeviceOpStreamsSize,
                 services.OpManagerLog) {
  services_.OpManagerLog.Info(
      "initiating device polling - authentication/discovery/polling will be started",
      {{"device", id_}});
  Configure(definition);
}

// The callbacks capture only this, so they can be made while forwarder_ is not yet built. They
// must not be called before the constructor has got that far.
poller::Reports Device::Reports() {
  return {.Room = [this] { forwarder_.Forward(); },
          .AuthChecked = std::bind_front(&Device::OnAuthChecked, this),
          .Walked = std::bind_front(&Device::OnWalked, this),
          .InventoryAction = std::bind_front(&Device::OnInventoryAction, this),
          .Rediscover = std::bind_front(&Device::OnRediscoverySignal, this)};
}

// Serves both the constructor and Update. Replacing availability_ destroys the former checker,
// which was built from the old definition.
void Device::Configure(const def::Device& definition) {
  services_.PollWorkerRegistry.UpdateAndLogOverages(id_, definition.MaxConcurrentPolls);
  // The checker is given the current options only once they have worked in this run and since the
  // last update. Restored options are thus withheld until a check confirms them.
  availability::ClientStore clientStore{
      .Get = [this] { return authenticated_ ? clientOpts_ : nullptr; },
      .Set = std::bind_front(&Device::OnAvailable, this)};
  availability_.emplace(loop_, pinger_, definition, std::move(clientStore),
                        services_.AvailabilityLog);
}

// The order matters: resumable_ becomes true last, because Persist reads schedule_, which is empty
// until StartSchedule has run. authenticated_ stays false, so a rediscovery before the first
// successful check tries all candidates again.
void Device::Resume(const scheduler::DeviceObjectInventory& restored,
                    const def::Device& definition) {
  UseClientOpts(restored.SnmpClientOpts);
  StartSchedule(restored.ObjectInventory, definition);
  resumable_ = true;
}

void Device::Authenticate(const def::Device& definition) {
  BeginDiscovery();
  services_.DiscoveryLog.Debug("sending device auth operations",
                               {{"ip", id_.IP}, {"port", id_.Port}});
  forwarder_.Put(
      poller::AuthCheckOp{definitionstore::BuildClientOpts(definition), discovery_.Token()});
}

void Device::Rediscover(const def::Device& definition) {
  if (authenticated_) return Walk();
  Authenticate(definition);
}

// Renewing the scope comes first, and the count restarts at zero because the answers it stood for
// are no longer expected. The old schedule object stays until a walk replaces it. Options whose
// credential survives are refreshed in place; otherwise they become null until a new check
// succeeds.
void Device::Update(const def::Device& definition) {
  // Nothing that is under way may bring back the old definition's options.
  discovery_.Renew();
  discoveries_ = 0;
  authenticated_ = false;
  if (clientOpts_) UseClientOpts(WithSameCredential(*clientOpts_, definition));
  poller_.SetPoolSize(definition.MaxConcurrentPolls);
  Configure(definition);
  Authenticate(definition);
}

// Not called at shutdown, where the stored schedule has to survive for the next run. Here it is
// deleted, along with the device's share in the count of concurrent polls.
void Device::Forget() {
  services_.PollWorkerRegistry.Remove(id_);
  services_.ScheduleStore.Delete(id_);
  services_.OpManagerLog.Info("initiating shutting down device polling - polls will be stopped",
                              {{"device", id_}});
  const logger::Logger log =
      services_.Scheduler.ActionLog(id_, {inventory::ObjectInventoryActionType::DropDevice});
  log.Debug("applying object inventory action");
  if (!schedule_)
    log.Error("failed to apply object inventory action",
              {{"error", "failed to get device schedule"}});
}

// Clearing owed_ here keeps a debt from being paid twice: the operation about to be sent is the
// one that makes up for it.
void Device::BeginDiscovery() {
  state_.Mode = DeviceStateMode::Discovering;
  ++discoveries_;
  owed_ = Owed::Nothing;
  // The inventory is in doubt from here until a whole walk, so the next run must not resume it.
  services_.ScheduleStore.Delete(id_);
  resumable_ = false;
}

// The definition is read afresh, so the walk covers the objects of the current version.
// BeginDiscovery waits until the OIDs are built, since an early return after it would leave
// discoveries_ raised with no answer to lower it.
void Device::Walk(bool repeat) {
  const auto definition = services_.Options.DefinitionStore.GetDevice(id_);
  if (!definition) return;  // the signal that removes it is on its way
  auto oids = definitionstore::BuildWalkOperationOIDs(*definition->ObjectStore);
  if (!oids) {
    services_.DiscoveryLog.Fatal("exiting because of invalid object definition",
                                 {{"code", "object-definition/invalid"}, {"reason", oids.error()}});
  }
  BeginDiscovery();
  repeating_ = repeat;
  const logger::Fields device = {{"ip", id_.IP}, {"port", id_.Port}};
  services_.DiscoveryLog.Debug("sending device walk operation", device);
  services_.Log.Info("started discovery for device", device);
  forwarder_.Put(poller::WalkOp{clientOpts_, std::move(*oids), definition->Device.CiscoQosEnabled,
                                discovery_.Token()});
}

// The one place that enters polling mode. It also fills schedule_, so code that has checked for
// that mode may dereference it.
void Device::StartSchedule(scheduler::SharedInventory inventory, const def::Device& definition) {
  state_ = {DeviceStateMode::Polling, base::Clock::now()};
  schedule_.emplace(services_.Scheduler, loop_, id_, forwarder_, std::move(inventory),
                    definitionstore::GetPollIntervals(definition));
}

// Equal options are ignored, which spares the poller and the store when an availability check
// merely confirms what is in use. Null is accepted and means that no credential is known to work.
void Device::UseClientOpts(ClientOptsPtr opts) {
  if (opts && clientOpts_ && opts->Equal(*clientOpts_)) return;
  clientOpts_ = std::move(opts);
  poller_.SetClientOpts(clientOpts_);
  Persist();
}

// resumable_ is set only after StartSchedule, so schedule_ is present whenever the condition
// holds.
void Device::Persist() {
  if (resumable_ && clientOpts_)
    services_.ScheduleStore.Set(id_, {clientOpts_, schedule_->Inventory()});
}

// Null means that no candidate worked. The walk must come after authenticated_ and the options are
// set, because it sends clientOpts_ with the operation.
void Device::OnAuthChecked(ClientOptsPtr opts) {
  --discoveries_;
  if (!opts) {
    owed_ = Owed::Discovery;
    return;
  }
  services_.OpManagerLog.Debug("received auth check success from poller for device",
                               {{"device", id_}});
  services_.DiscoveryLog.Info("received auth success for device",
                              {{"ip", id_.IP}, {"port", id_.Port}});
  UseClientOpts(std::move(opts));
  authenticated_ = true;
  Walk();
}

void Device::OnWalked(const poller::SnmpOpWalkResult& result) {
  --discoveries_;
  const bool whole = result.Connected && !result.TimedOut;
  // A walk that timed out earns one repeat. If the repeat times out as well, nothing more is owed:
  // the partial inventory is polled, but resumable_ stays false and the next run discovers the
  // device again.
  owed_ = whole || repeating_ ? Owed::Nothing : Owed::Repeat;
  const auto definition = services_.Options.DefinitionStore.GetDevice(id_);
  if (!result.Connected || !definition) return;

  // Copied under the lock before StartSchedule replaces the schedule, so that the new inventory
  // can be built with knowledge of the old one.
  const inventory::ObjectInventory previous =
      schedule_ ? *schedule_->Inventory()->Lock() : inventory::ObjectInventory();
  auto inventory = std::make_shared<scheduler::SharedInventory::element_type>(
      objectdiscovery::BuildObjectInventory(result.ObjectResults, *definition->ObjectStore,
                                            previous, services_.Pool));
  const logger::Fields device = {{"ip", id_.IP}, {"port", id_.Port}};
  services_.DiscoveryLog.Debug("sending done discovery signal for device", device);
  services_.Log.Info("completed discovery for device", device);
  services_.DiscoveryLog.Debug("sending object inventory for device", device);
  StartSchedule(std::move(inventory), definition->Device);
  resumable_ = whole;
  Persist();
}

void Device::OnAvailable(ClientOptsPtr opts) {
  UseClientOpts(std::move(opts));
  authenticated_ = true;
  // With a check or walk still under way its answer will decide, so nothing is started here.
  // Otherwise a debt, or the lack of any schedule, leads to a walk, marked as a repeat only if a
  // repeat was owed.
  if (discoveries_ == 0 && (owed_ != Owed::Nothing || !schedule_)) Walk(owed_ == Owed::Repeat);
}

void Device::OnInventoryAction(const inventory::ObjectInventoryAction& action) {
  const logger::Fields fields = {
      {"ip", id_.IP}, {"port", id_.Port}, {"actionType", String(action.Type)}};
  services_.OpManagerLog.Debug("received object inventory action", fields);
  // While discovering, schedule_ may be empty, or hold an inventory that the coming walk replaces,
  // so the action is dropped.
  if (!state_.Polling()) return;
  services_.OpManagerLog.Debug("forwarding object inventory action", fields);
  if (schedule_->Apply(action)) Persist();
}

void Device::OnRediscoverySignal() {
  services_.OpManagerLog.Debug("received rediscovery signal from poller for device",
                               {{"device", id_}});
  if (!state_.Polling()) {
    return services_.OpManagerLog.Debug(
        "in discovering state, discarding rediscovery signal from poller for device",
        {{"device", id_}});
  }
  services_.OpManagerLog.Debug("forwarding rediscovery signal to discoverer", {{"device", id_}});
  Walk();
}

}  // namespace marrowgate::controller
