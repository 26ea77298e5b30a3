#pragma once

#include <memory>

#include "base/error.h"
#include "enrich/enrichipaddr/enrich_ipaddr.h"
#include "enrich/enrichnetif/enrich_netif.h"
#include "jzdata/options.h"
#include "metrics/provider.h"
#include "processors/snmpprocessor/counter_rate_cache.h"
#include "processors/snmpprocessor/snmp_enum.h"
#include "snmp/ciscoqoscache/cisco_qos_cache.h"

namespace marrowgate::snmpprocessor {

/// What all workers share. Each member guards its own data.
struct Components {
  const ciscoqoscache::CiscoQosCache& CiscoQosCache;
  std::shared_ptr<enrichipaddr::EnrichIPaddr> EnrichIPaddr;  ///< null while enrichment is off
  std::shared_ptr<enrichnetif::EnrichNetif> EnrichNetif;     ///< likewise; no record consults it
  snmpprocessor::SnmpEnum SnmpEnum;
  CounterRateCache CounterRate;
};

/// Fails if an enricher cannot be built. Enumerations that fail to load are only reported.
Result<std::unique_ptr<Components>> NewCachedComponents(const jzdata::Options& options,
                                                        metrics::Provider& provider,
                                                        const ciscoqoscache::CiscoQosCache& qos);

}  // namespace marrowgate::snmpprocessor
