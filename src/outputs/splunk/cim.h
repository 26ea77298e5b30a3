#pragma once

#include "base/clock.h"
#include "jzdata/record_fields.h"

namespace marrowgate::splunk {

/// Renames fields to the network-traffic model of the Common Information Model; the rest pass
/// through. `precision` is the unit of "flow.duration".
void ApplyCIMMapping(jzdata::RecordFields& fields, base::Duration precision);

}  // namespace marrowgate::splunk
