#pragma once

#include <optional>

#include "inputs/snmpinput/availability/availability.h"
#include "inputs/snmpinput/controller/services.h"

namespace marrowgate::controller {

/// All the work for one device, on that device's loop. It leads the device from authentication
/// through discovery to its schedule, and back there when the device or its definition changes.
/// Destroying it ends that work at once; no late answer reaches anything.
class Device {
 public:
  Device(Services& services, eventloop::EventLoop& loop, icmputils::Pinger& pinger,
         const def::Device& definition);

  /// Polls the schedule of the last run, without discovery.
  void Resume(const scheduler::DeviceObjectInventory& restored, const def::Device& definition);

  /// Tries the definition's credentials, and discovers with the first that works.
  void Authenticate(const def::Device& definition);

  /// Walks again, with the options that last worked if there are any.
  void Rediscover(const def::Device& definition);

  void Update(const def::Device& definition);

  /// Before it is destroyed for being removed, rather than at shutdown.
  void Forget();

 private:
  /// What the next availability check that succeeds has to make up for.
  enum class Owed : uint8_t { Nothing, Discovery, Repeat };

  poller::Reports Reports();
  void Configure(const def::Device& definition);
  void BeginDiscovery();
  void Walk(bool repeat = false);
  void StartSchedule(scheduler::SharedInventory inventory, const def::Device& definition);
  void UseClientOpts(eventloop::ClientOptsPtr opts);
  void Persist();

  void OnAuthChecked(eventloop::ClientOptsPtr opts);
  void OnWalked(const poller::SnmpOpWalkResult& result);
  void OnAvailable(eventloop::ClientOptsPtr opts);
  void OnInventoryAction(const inventory::ObjectInventoryAction& action);
  void OnRediscoverySignal();

  Services& services_;
  eventloop::EventLoop& loop_;
  icmputils::Pinger& pinger_;
  const snmptype::DeviceID id_;

  opmanager::DeviceState state_;
  eventloop::ClientOptsPtr clientOpts_;  // of its polls and walks
  bool authenticated_ = false;           // with those, in this run and since the last update
  int discoveries_ = 0;                  // authentication checks and walks under way
  bool repeating_ = false;
  Owed owed_ = Owed::Nothing;
  bool resumable_ = false;  // whether its schedule is in the store

  poller::Poller poller_;
  opmanager::Forwarder forwarder_;
  std::optional<scheduler::Schedule> schedule_;
  std::optional<availability::Availability> availability_;
  eventloop::Scope discovery_;
};

}  // namespace marrowgate::controller
