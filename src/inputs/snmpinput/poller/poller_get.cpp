/*
 * Carries out one queued SNMP get for a device and sorts its answer into an outcome. A poll waits
 * for room in the result queue, takes the shared connection and requests the OIDs of its instance.
 * The answer then passes checks in a fixed order: packet error, no variables, nothing but
 * exceptions, and last the single bindings. Errors can become inventory actions, which go to the
 * reports. A rediscovery signal takes the place of the result, and what is left goes on the loop's
 * result queue.
 */
#include <algorithm>

#include "base/text.h"
#include "inputs/snmpinput/poller/poller.h"

namespace marrowgate::poller {
namespace {

using inventory::ObjectInventoryActionType;
using logger::Level;
using snmptype::OIDInventory;

constexpr std::chrono::seconds kConnectionTTL(600);

// An entry that names the instance polled. Its texts are made only if it will be written.
void LogPoll(const logger::Logger& log, Level level, std::string_view message,
             const OIDInventory& polled, logger::Fields fields = {},
             std::source_location where = std::source_location::current()) {
  if (!log.Enabled(level)) return;
  log.With({{"objectName", polled.Object()->ObjectDefName},
            {"objectIndex", polled.Index()},
            {"oids", base::Join(snmp::ToStrings(polled.OIDs().ToOIDs()), ",")}})
      .Log(level, message, fields, where);
}

void LogAction(const logger::Logger& log, std::string_view source,
               const inventory::ObjectInventoryAction& action) {
  log.Warn(
      fmt::format("{} error will cause a {} action to be applied", source, String(action.Type)),
      {{"type", String(action.Type)},
       {"objectName", action.ObjectName},
       {"objectInstanceIndex", action.ObjectInstanceIndex},
       {"attributeOID", action.AttributeOID.String()},
       {"attributeInstanceOID", action.AttributeInstanceOID.String()}});
}

}  // namespace

// Clearing the client makes the next get connect with the new options, however young the old
// connection is. After null options, gets are handled as cancel operations until options are set
// again.
void Poller::SetClientOpts(eventloop::ClientOptsPtr opts) {
  if (!opts) getClients_.Renew();
  getClientOpts_ = std::move(opts);
  getClient_.reset();
}

// All workers share one client, and hold on to it while a request of theirs is under way.
Result<std::shared_ptr<eventloop::Connection>> Poller::GetClient() {
  const base::Instant now = base::Clock::now();
  // The age counts from the connect and not from the last use, so a busy connection is also
  // replaced once it is more than 600 seconds old.
  if (!getClient_ || now - getClientConnectTime_ > kConnectionTTL) {
    auto client =
        std::make_shared<eventloop::Connection>(loop_, *getClientOpts_, getClients_.Token());
    // A failed connect returns before the members change, so the next call finds the same missing
    // or expired client and tries again.
    RETURN_IF_ERROR(client->Connect());
    getClient_ = std::move(client);
    getClientConnectTime_ = now;
  }
  return getClient_;
}

Poller::Task Poller::ProcessSnmpGetOp(const GetOp& op, const Logger& log, std::stop_token stop) {
  // The wait comes before the request, which holds back new gets while results pile up. After each
  // wait the stop is checked before any member is used.
  if (loop_.Results.Full()) {
    co_await loop_.Results.Room();
    if (stop.stop_requested()) co_return;
  }
  // The options are read only after the wait, so a change made while the poll was queued counts.
  if (!getClientOpts_) co_return ProcessSnmpCancelOp(op.Batch, log);
  const auto client = GetClient();
  if (!client) co_return log.Error("failed connecting to device", {{"error", client.error()}});

  Result<snmp::Packet> answer = co_await (*client)->Get(op.Instance->OIDs());
  if (stop.stop_requested()) co_return;
  if (answer) {
    ProcessAnswer(op.Instance, *answer, log);
  } else if (!answer.error().Is(std::errc::operation_canceled)) {
    // A canceled request ends silently. Other failures are logged, but give no result and no
    // inventory action.
    LogPoll(log, Level::Error, "failed get operation for device", *op.Instance,
            {{"error", answer.error()}});
  }
}

void Poller::ProcessAnswer(const snmptype::OIDInventoryPtr& instance, snmp::Packet& packet,
                           const Logger& log) {
  const OIDInventory& polled = *instance;
  if (packet.Error != snmp::ErrorStatus::NoError)
    return ProcessSnmpPacketErrors(polled, packet, log);
  if (packet.VarBinds.empty())
    return LogPoll(log, Level::Warn, "get operation for device returned no variables", polled);
  // For an empty list all_of is true, so the check for no variables has to come first. Otherwise
  // such an answer would pass for an empty instance and could get it dropped.
  if (std::ranges::all_of(packet.VarBinds, snmp::IsException, &snmp::VarBind::Type))
    return ProcessEmptyInstance(polled, log);

  // Reporting an action does not end the work: if one binding of three is an exception, all three
  // still go on to the cache and the result.
  for (const auto& action :
       inventory::NewObjectInventoryActionFromVarBinds(packet, services_.ErrorHandling, polled)) {
    LogAction(log.With({{"cause", String(action.Cause)}}), "var bind", action);
    reports_.InventoryAction(action);
  }
  // The pointer leads into the packet's bindings, so it must be used before they are moved into
  // the result below.
  if (const snmp::VarBind* const fired = rediscoveryCache_.Observe(polled, packet.VarBinds)) {
    LogPoll(log, Level::Info, "sending rediscovery signal for device", polled,
            {{"rediscoverOid", fired->OID.String()}});
    return reports_.Rediscover();
  }

  LogPoll(log, Level::Debug, "sending get operation result", polled);
  if (!getsCounted_) getsCounted_ = &services_.Metrics.PollTotal.With("get");
  getsCounted_->Inc();
  loop_.Results.Put({.DeviceID = device_,
                     .Time = base::Now(),
                     .VarBinds = std::move(packet.VarBinds),
                     .Instance = instance});
}

void Poller::ProcessSnmpPacketErrors(const OIDInventory& polled, const snmp::Packet& packet,
                                     const Logger& log) {
  LogPoll(log, Level::Error, "failed get operation for device due to packet error", polled,
          {{"error", String(packet.Error)}});
  services_.Metrics.PollErrTotal.Inc(String(packet.Error));
  // A packet error leads to one action at most, and one of type NoAction is not reported.
  const auto action =
      inventory::NewObjectInventoryActionFromSnmpError(packet, services_.ErrorHandling, polled);
  if (!action) {
    LogPoll(log, Level::Error,
            "encountered a problem while creating object inventory action from snmp error", polled,
            {{"error", action.error()}});
  } else if (action->Type != ObjectInventoryActionType::NoAction) {
    LogAction(log, "packet", *action);
    reports_.InventoryAction(*action);
  }
}

void Poller::ProcessEmptyInstance(const OIDInventory& polled, const Logger& log) {
  LogPoll(log, Level::Info, "all varbinds are empty", polled);
  // In the other modes the instance stays in the inventory, and the entry above is all that
  // happens.
  if (services_.ErrorHandling != inventory::ErrorHandlingMethod::Full) return;
  LogPoll(log, Level::Error, "removing object instance for device", polled,
          {{"reason", "all varbinds returned errors"}});
  reports_.InventoryAction({.Type = ObjectInventoryActionType::DropObjectInstance,
                            .ObjectName = polled.Object()->ObjectDefName,
                            .ObjectInstanceIndex = polled.Index()});
}

}  // namespace marrowgate::poller
