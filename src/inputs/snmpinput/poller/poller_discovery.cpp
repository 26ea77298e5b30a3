/*
 * Walks a device for its objects, and finds client options that it answers to. Both operations
 * open a connection of their own and hand the outcome to the owner through reports_. Withdrawal is
 * checked after each wait and ends the operation without a report.
 */
#include "inputs/snmpinput/poller/poller.h"
#include "snmp/ciscoqoscache/load.h"

namespace marrowgate::poller {
namespace {

using eventloop::Connection;
using eventloop::kSysUpTime;
using objectdiscovery::WalkInstances;

/// How one kind of walk fills in its object's findings.
struct WalkKind {
  // Pointers to members let one loop serve both kinds of walk, each with its own roots, failure
  // flag and way of keeping a binding.
  std::vector<definitionstore::WalkOID> definitionstore::WalkOperationOIDs::*OIDs;
  bool WalkInstances::*Failed;
  void (*Keep)(WalkInstances&, const snmp::VarBind&);
};

constexpr WalkKind kWalkKinds[] = {
    {&definitionstore::WalkOperationOIDs::DiscoveryOIDs, &WalkInstances::DiscoveryFailed,
     [](WalkInstances& found, const snmp::VarBind& binding) {
       found.DiscoveryInstances.push_back(binding.OID);
     }},
    {&definitionstore::WalkOperationOIDs::OverrideOIDs, &WalkInstances::OverrideFailed,
     [](WalkInstances& found, const snmp::VarBind& binding) {
       // A binding without a value is no answer, so the override must not count for that instance.
       if (binding.Type != snmp::Asn1BER::UnknownType && binding.Type != snmp::Asn1BER::Null)
         found.OverrideInstanceMapping.insert(binding.OID);
     }},
};

Connection::Awaitable<> Walk(Connection& client, const std::string& root, const WalkKind& kind,
                             WalkInstances& found) {
  // A root that does not parse fails like a walk, so the caller marks the object and goes on.
  const Result<snmp::OID> oid = snmp::OID::Parse(root);
  if (!oid) co_return Fail(oid.error());
  const snmp::WalkFunc keep = [&](const snmp::VarBind& binding) {
    kind.Keep(found, binding);
    return Result<>();
  };
  auto walk = client.Walk(*oid, keep);
  co_return co_await std::move(walk);
}

}  // namespace

Poller::Task Poller::ProcessSnmpWalkOp(const WalkOp& op, const Logger& log) {
  if (op.Withdrawn.stop_requested()) co_return;
  SnmpOpWalkResult result;
  Connection client(loop_, *op.SnmpClientOpts, op.Withdrawn);
  if (const Result<> connected = client.Connect(); !connected) {
    log.Error("failed connecting to device", {{"error", connected.error()}});
    // Connected is still false here, which tells the owner that the device was not reached, rather
    // than that it has no objects.
    co_return reports_.Walked(result);
  }
  result.Connected = true;

  if (op.CiscoQosEnabled) {
    log.Debug("loading Cisco QoS policies for device");
    auto load = ciscoqoscache::Load(services_.CiscoQosCache, device_, client);
    const Result<> loaded = co_await std::move(load);
    if (op.Withdrawn.stop_requested()) co_return;
    // The walks go ahead without the policies.
    if (!loaded)
      log.Error("failed to load Cisco QoS policies for device", {{"error", loaded.error()}});
  }

  for (const WalkKind& kind : kWalkKinds) {
    for (const definitionstore::WalkOID& root : op.WalkOIDs.*kind.OIDs) {
      // The entry is made before the walk, so an object without instances is reported as empty
      // instead of being absent.
      WalkInstances& found = result.ObjectResults[root.ObjectName];
      const Result<> walked = co_await Walk(client, root.OID, kind, found);
      if (op.Withdrawn.stop_requested()) co_return;
      if (walked) continue;
      log.Error("failed walk operation for device", {{"oid", root.OID}, {"error", walked.error()}});
      // One failed root marks the whole object, but what was delivered stays and the remaining
      // roots are still walked.
      found.*kind.Failed = true;
      result.TimedOut |= walked.error().Is(std::errc::timed_out);
    }
  }
  log.Debug("sending walk operation result");
  // Reached only if the device could be connected to; a failed connection leaves the cache as it
  // was.
  rediscoveryCache_.Clear();
  services_.Metrics.PollTotal.Inc("walk");
  reports_.Walked(result);
}

Poller::Task Poller::ProcessSnmpAuthCheckOp(const AuthCheckOp& op, const Logger& log) {
  if (op.Withdrawn.stop_requested()) co_return;
  // The first candidate that answers wins, so their order matters.
  for (const snmp::ClientOpts& candidate : op.AuthCheckClientOpts) {
    log.Info("attempting to connect");
    Connection client(loop_, candidate, op.Withdrawn);
    if (const Result<> connected = client.Connect(); !connected) {
      log.Error("failed connecting to device", {{"error", connected.error()}});
      continue;
    }
    const Result<snmp::Packet> answer = co_await client.GetSysUpTime();
    if (op.Withdrawn.stop_requested()) co_return;
    if (!answer) {
      log.Error("failed auth check for device", {{"oid", kSysUpTime}, {"error", answer.error()}});
    } else if (answer->Error != snmp::ErrorStatus::NoError) {
      log.Error("failed auth check for device", {{"oid", kSysUpTime},
                                                 {"errorType", static_cast<uint8_t>(answer->Error)},
                                                 {"error", String(answer->Error)}});
    } else {
      log.Debug("sending auth check operation result");
      services_.Metrics.PollTotal.Inc("auth_check");
      // The options are copied, as the candidate belongs to the operation, which ends here.
      co_return reports_.AuthChecked(std::make_shared<const snmp::ClientOpts>(candidate));
    }
  }
  log.Error("failed all auth checks for device", {{"oid", kSysUpTime}});
  // An empty list of candidates ends here as well.
  reports_.AuthChecked(nullptr);
}

}  // namespace marrowgate::poller
