#pragma once

#include "jzdata/options.h"
#include "jzdata/record.h"
#include "processors/snmpprocessor/components.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"

namespace marrowgate::snmpprocessor {

/// Runs each element of a translated record through the enricher that its `EnrichCode` names.
/// One that meets a value of another kind than it reads does nothing.
void EnrichRecord(jzdata::DecodedRecord& decoded, const Components& components,
                  const jzdata::Options& options);

/// The value of an element for the two QoS enrichers.
jzdata::Value ToValue(const ciscoqoscache::FetchParams& params);

}  // namespace marrowgate::snmpprocessor
