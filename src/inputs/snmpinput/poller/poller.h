#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "inputs/snmpinput/eventloop/connection.h"
#include "inputs/snmpinput/inventory/action.h"
#include "inputs/snmpinput/objectdiscovery/walk_result.h"
#include "inputs/snmpinput/poller/rediscovery_cache.h"
#include "inputs/snmpinput/poller/snmp_op.h"
#include "metrics/groups.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"

namespace marrowgate::poller {

/// What all pollers share.
struct Services {
  logger::Logger Log;
  size_t OpStreamMaxSize;
  inventory::ErrorHandlingMethod ErrorHandling;
  metrics::SnmpInputMetrics& Metrics;
  ciscoqoscache::CiscoQosCache& CiscoQosCache;
};

struct SnmpOpWalkResult {
  objectdiscovery::ObjectResults ObjectResults;
  bool Connected = false;  ///< otherwise nothing was walked
  bool TimedOut = false;
};

/// What a poller tells its owner. None of these may destroy the poller.
struct Reports {
  std::function<void()> Room;                                 ///< `Full` has become false
  std::function<void(eventloop::ClientOptsPtr)> AuthChecked;  ///< null if no candidate works
  std::function<void(const SnmpOpWalkResult&)> Walked;
  std::function<void(const inventory::ObjectInventoryAction&)> InventoryAction;
  std::function<void()> Rediscover;
};

/// Runs the operations of one device, at most the pool size of them at once. Its workers are tasks
/// that exist only while there is work. Destroying it abandons whatever is queued or under way.
class Poller {
 public:
  Poller(const Services& services, eventloop::EventLoop& loop, snmptype::DeviceID device,
         size_t poolSize, Reports reports);

  /// The sender of an operation that waits for the queue counts as one more place in it.
  bool Full() const { return opStream_.size() > services_.OpStreamMaxSize; }

  /// Queues an operation, unless the gate of its batch refuses it.
  void Send(SnmpOp op);

  /// Operations under way are finished first.
  void SetPoolSize(size_t size);

  /// The options of all polls from now on. Null withdraws them: polls under way end at once, and
  /// later ones are cancelled.
  void SetClientOpts(eventloop::ClientOptsPtr opts);

 private:
  using Task = eventloop::Task;
  using Logger = logger::Logger;

  void StartWorker();
  Task Work(Logger log, std::stop_token stop);

  Task ProcessSnmpGetOp(const GetOp& op, const Logger& log, std::stop_token stop);
  Task ProcessSnmpWalkOp(const WalkOp& op, const Logger& log);
  Task ProcessSnmpAuthCheckOp(const AuthCheckOp& op, const Logger& log);
  void ProcessSnmpCancelOp(const Batch& batch, const Logger& log) const;

  Result<std::shared_ptr<eventloop::Connection>> GetClient();
  void ProcessAnswer(const snmptype::OIDInventoryPtr& polled, snmp::Packet& packet,
                     const Logger& log);
  void ProcessSnmpPacketErrors(const snmptype::OIDInventory& polled, const snmp::Packet& packet,
                               const Logger& log);
  void ProcessEmptyInstance(const snmptype::OIDInventory& polled, const Logger& log);

  const Services& services_;
  eventloop::EventLoop& loop_;
  const snmptype::DeviceID device_;
  const Logger log_;
  const Reports reports_;

  std::deque<SnmpOp> opStream_;
  size_t poolSize_;
  size_t working_ = 0;
  std::vector<Logger> idleWorkers_;  // a worker's logger is all that it keeps between batches

  eventloop::ClientOptsPtr getClientOpts_;
  std::shared_ptr<eventloop::Connection> getClient_;
  base::Instant getClientConnectTime_;
  metrics::Counter* getsCounted_ = nullptr;
  DeviceRediscoveryCache rediscoveryCache_;

  eventloop::Scope getClients_;
  eventloop::Scope workers_;
};

}  // namespace marrowgate::poller
