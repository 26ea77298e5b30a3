/*
 * Maps the flat user settings onto the nested options of the enricher and its sources.
 */
#include "enrich/enrichnetif/options.h"

namespace marrowgate::enrichnetif {

Options OptionsFrom(const jzdata::NetifOptions& settings) {
  // Refresh rates count minutes but the SNMP timeout counts seconds: 5 means five minutes for one
  // and five seconds for the other. The logger and the cache callbacks keep their defaults, for
  // the caller to set.
  return {
      .Custodian = {.TTL = settings.TTL, .PassDelay = settings.CustodianPassDelay},
      .Metadata = {settings.MetadataEnable, settings.MetadataPath,
                   base::Minutes(settings.MetadataRefreshRate)},
      .FlowEnabled = settings.FlowOptionsEnable,
      .Snmp = {.Enabled = settings.SnmpEnable,
               .Version = settings.SnmpVersion,
               .Port = settings.SnmpPort,
               .Retries = settings.SnmpRetries,
               .Timeout = base::Seconds(settings.SnmpTimeout),
               .Communities = settings.SnmpCommunities,
               .V3Credential = settings.SnmpV3Credential,
               .Access = {settings.SnmpAccessEnable, settings.SnmpAccessPath,
                          base::Minutes(settings.SnmpAccessRefreshRate)}},
  };
}

}  // namespace marrowgate::enrichnetif
