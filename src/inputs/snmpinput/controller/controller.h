#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inputs/snmpinput/definitionstore/definition_store.h"
#include "inputs/snmpinput/inventory/action.h"
#include "metrics/groups.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"
#include "snmp/snmptype/control.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::controller {

/// What is given by reference must outlive the controller.
struct Options {
  const definitionstore::DefinitionStore& DefinitionStore;
  snmptype::ControlSignalQueue& ControlSignals;
  snmptype::GetResultQueue& Results;
  metrics::SnmpInputMetrics& Metrics;
  ciscoqoscache::CiscoQosCache& CiscoQosCache;
  size_t DeviceOpStreamsSize;
  size_t PollerOpStreamMaxSize;
  int64_t PollWorkerPoolSize;
  inventory::ErrorHandlingMethod ErrorHandling;
  std::optional<std::string> PersistDirectory;  ///< absent if nothing is persisted

  /// How the definitions differ from those of the last run; absent if it left none, in which case
  /// its schedules are not resumed either.
  std::optional<std::vector<snmptype::ControlSignal>> ChangesSinceLastRun;
};

struct Services;
class Shard;

/// Polls from its construction to its destruction. It spreads the devices over a few event loops,
/// and passes each control signal to the loop of its device.
class Controller {
 public:
  Controller(Options options, const logger::Logger& log);
  ~Controller();

 private:
  void StartDevices(const definitionstore::DefinitionMap& devices);
  void Dispatch(const snmptype::ControlSignal& signal);
  Shard& ShardOf(const snmptype::DeviceID& device);

  const Options options_;
  const std::unique_ptr<Services> services_;
  std::vector<std::unique_ptr<Shard>> shards_;
  std::jthread dispatcher_;
};

}  // namespace marrowgate::controller
