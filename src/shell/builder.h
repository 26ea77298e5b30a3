#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "base/runner.h"
#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "shell/universal_conf.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"
#include "snmp/snmptype/control.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::shell {

/// What the modules share. It outlives them all.
struct BuilderParams {
  const base::AppName AppName;
  const std::vector<base::AppType> AppTypes;
  const std::string InstanceName;
  const std::string CollectorVersion;
  const logger::Logger Logger;
  const std::stop_token ShutdownCtx;  ///< stopped by the first signal
  jzdata::RecordQueue RecordStream;
  jzdata::OutputStreamManager OutputStreamManager{};
  metrics::Provider MetricsProvider{String(AppName), InstanceName};
  snmptype::ControlSignalQueue SnmpControlSigStream{snmptype::kControlSignalQueueCapacity};
  snmptype::ApplyDefinitionsQueue SnmpApplyDefinitionsStream{
      snmptype::kApplyDefinitionsQueueCapacity};
  snmptype::GetResultQueue SnmpOperationGetResultStream{snmptype::kGetResultQueueCapacity};
  ciscoqoscache::CiscoQosCache CiscoQosCache{};
};

/// A module's place on the road, which is also the order of shutdown.
enum class Stage { Input, Processor, Writer, Output };

/// Builds and starts the modules of one program, and stops them again.
class Builder {
 public:
  Builder(const NamespacedConf& confs, BuilderParams& params) : confs_(confs), params_(params) {}

  /// Builds one module after another, an output once more for each of its namespaces, and the
  /// writer last. Returns false, leaving the rest unbuilt, if shutdown began meanwhile.
  bool Run();

  /// Stops each stage and then closes the queue behind it, so that the next one drains. It must not
  /// be called while `Run` is under way.
  void Stop();

 private:
  struct Running {
    shell::Stage Stage;
    base::RunnerPtr Runner;
  };

  void StopStage(Stage stage);

  const NamespacedConf& confs_;
  BuilderParams& params_;
  std::vector<Running> running_;
};

}  // namespace marrowgate::shell
