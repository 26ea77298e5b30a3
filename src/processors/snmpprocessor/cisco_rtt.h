#pragma once

#include "jzdata/record.h"

// Values of CISCO-RTTMON-MIB whose meaning depends on other fields of the same row. Each enricher
// replaces the plain copy that translation left.
namespace marrowgate::snmpprocessor {

/// The address as text, by "cisco.rttmon.echo.protocol.id".
void ciscoRttMonTargetAddress(const jzdata::RawIE& ie, jzdata::RecordFields& target);

/// A time in microseconds, by "cisco.rttmon.echo.jitter.precision.id".
void ciscoTicksRttMonEchoAdminPrecision(const jzdata::RawIE& ie, jzdata::RecordFields& target);

/// The same for a sum whose upper 32 bits are in the field "<name>_high", which is removed.
void ciscoTicksRttMonEchoAdminPrecisionWithHigh(const jzdata::RawIE& ie,
                                                jzdata::RecordFields& target);

}  // namespace marrowgate::snmpprocessor
