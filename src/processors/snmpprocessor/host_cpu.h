#pragma once

#include "jzdata/options.h"
#include "jzdata/record_fields.h"

namespace marrowgate::snmpprocessor {

/// Turns the counters "cpu.<state>.ticks" into the shares "cpu.<state>.pct" and "cpu.util.pct".
void sflowHostCpu(jzdata::RecordFields& target, const jzdata::Options& options);

}  // namespace marrowgate::snmpprocessor
