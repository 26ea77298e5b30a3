#pragma once

#include "base/runner.h"
#include "inputs/snmpinput/conf.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"
#include "snmp/snmptype/control.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::snmpinput {

/// What the input shares with the rest of the program. All of it must outlive the runner.
struct Links {
  snmptype::GetResultQueue& Results;
  snmptype::ApplyDefinitionsQueue& ApplyDefinitions;
  snmptype::ControlSignalQueue& ControlSignals;
  metrics::Provider& Metrics;
  ciscoqoscache::CiscoQosCache& CiscoQosCache;
};

/// Reads the definitions, compares them with those of the last run and persists them.
Result<base::RunnerPtr> New(const Conf& conf, const Links& links, const logger::Logger& log);

/// Null when the input is off. An error of `New` ends the process.
base::RunnerPtr Build(const Conf& conf, const Links& links, const logger::Logger& log);

}  // namespace marrowgate::snmpinput
