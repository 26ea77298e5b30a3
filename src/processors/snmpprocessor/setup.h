#pragma once

#include "base/error.h"
#include "jzdata/options.h"
#include "logger/logger.h"

namespace marrowgate::snmpprocessor {

/// Adapts a copy of the settings that all processors share to SNMP. Fails if a MaxMind database
/// that is switched on does not open.
Result<> Setup(jzdata::ProcessorConf& conf, const logger::Logger& log);

}  // namespace marrowgate::snmpprocessor
