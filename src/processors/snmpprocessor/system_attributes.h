#pragma once

#include "base/ip_address.h"
#include "enrich/attributes.h"
#include "jzdata/record_fields.h"

namespace marrowgate::snmpprocessor {

/// Writes what the address enricher knows of a polled device, mostly under "system.". Unless it
/// knows nothing at all, the device gets a host name, if only its address.
void SetSystemAttributes(const base::IPAddress& address, const enrich::Attributes& attributes,
                         jzdata::RecordFields& target);

}  // namespace marrowgate::snmpprocessor
