#pragma once

#include "base/runner.h"
#include "jzdata/options.h"
#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::snmpprocessor {

/// What the processor shares with the rest of the program, all of which must outlive it.
struct Shared {
  snmptype::GetResultQueue& Results;
  jzdata::RecordQueue& Records;
  metrics::Provider& Metrics;
  const ciscoqoscache::CiscoQosCache& CiscoQosCache;
};

/// A pool of workers that turn each poll result into one record. Switching enumerations off
/// switches the processor off too, unless the SNMP input is on, whose results someone must read.
base::RunnerPtr Build(jzdata::ProcessorConf conf, bool inputEnabled, const Shared& shared,
                      const logger::Logger& log);

}  // namespace marrowgate::snmpprocessor
