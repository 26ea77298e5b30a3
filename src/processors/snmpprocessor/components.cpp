/*
 * Builds the objects that the workers share: the SNMP enumerations and, if enrichment is on, two
 * enrichers with metrics for their caches. The two kinds of failure are treated differently.
 * Enumerations that cannot be loaded are reported and startup goes on, while an enricher that
 * cannot be built ends the construction with its error.
 */
#include "processors/snmpprocessor/components.h"

#include "base/process.h"
#include "metrics/groups.h"

namespace marrowgate::snmpprocessor {
namespace {

void LoadEnumerations(const jzdata::SnmpOptions& options, SnmpEnum& enums) {
  const logger::Logger log = logger::Global();
  if (!options.EnumEnabled || options.EnumPath.empty()) {
    log.Info("SNMP enumerations are not enabled");
  } else if (const Result<> loaded = enums.Populate(options.EnumPath, log); !loaded) {
    log.Error(loaded.error().Message());
    const std::string line = fmt::format("error loading SNMP enumerations: {}\n", loaded.error());
    // Beside the log entry, as a line of its own; records and log entries share the lock.
    std::ignore = base::WriteStdout(line);
  }
}

/// Builds an enricher whose cache has the three usual metrics.
template <typename Enricher, typename Options>
Result<std::shared_ptr<Enricher>> NewEnricher(Options options, std::string cacheName,
                                              metrics::Provider& provider) {
  metrics::Labels labels = provider.Labels();
  // Both enrichers use the same registry, and this label tells their metrics apart.
  labels["cache_name"] = std::move(cacheName);
  const metrics::CacheMetrics cache(provider.DefaultRegistry(), std::move(labels));
  // The enricher calls these long after this function has returned, so the counters they refer to
  // must outlive the local metrics object. They have to be set before the enricher is made from
  // the options.
  options.CacheHitFunc = [&hits = cache.HitsTotal] { hits.Inc(); };
  options.CacheMissFunc = [&misses = cache.MissesTotal] { misses.Inc(); };
  ASSIGN_OR_RETURN(const std::shared_ptr<Enricher> enricher, Enricher::New(options));
  // The weak pointer keeps the metric from prolonging the enricher's life. Once the enricher is
  // gone, the size reads as 0.
  cache.RegisterCacheSizeMetric([weak = std::weak_ptr(enricher)] {
    const auto alive = weak.lock();
    return alive ? alive->CacheSize() : 0;
  });
  return enricher;
}

}  // namespace

Result<std::unique_ptr<Components>> NewCachedComponents(const jzdata::Options& options,
                                                        metrics::Provider& provider,
                                                        const ciscoqoscache::CiscoQosCache& qos) {
  // Only a reference to the QoS cache is kept, so that cache must outlive the result. The enricher
  // pointers start as null and stay so while enrichment is off.
  std::unique_ptr<Components> components(new Components{qos});
  LoadEnumerations(options.Snmp.value_or(jzdata::SnmpOptions()), components->SnmpEnum);
  if (options.Enrich.Enable) {
    ASSIGN_OR_RETURN(components->EnrichIPaddr,
                     NewEnricher<enrichipaddr::EnrichIPaddr>(
                         enrichipaddr::OptionsFrom(options.IPAddr), "enrich_ipaddr", provider));
    enrichnetif::Options netif = enrichnetif::OptionsFrom(options.Netif);
    netif.Snmp.Access = {};  // the access file is for flows only
    ASSIGN_OR_RETURN(components->EnrichNetif,
                     NewEnricher<enrichnetif::EnrichNetif>(netif, "enrich_netif", provider));
  }
  return components;
}

}  // namespace marrowgate::snmpprocessor
