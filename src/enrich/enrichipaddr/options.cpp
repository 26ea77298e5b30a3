/*
 * Translates the flat settings into the nested options of the enricher and its sources. Plain
 * numbers become durations here, and the unit depends on the setting: refresh rates are minutes,
 * while the DNS timeout is milliseconds and the Grisolet timeout seconds.
 */
#include "enrich/enrichipaddr/options.h"

namespace marrowgate::enrichipaddr {

// Leaves the logger, both cache callbacks and Grisolet at their defaults; a caller that wants them
// sets them on the result.
Options OptionsFrom(const jzdata::IPAddrOptions& settings) {
  // Designated initializers must keep the order in which the members are declared, here and below.
  return {
      .Custodian = {.TTL = settings.TTL, .PassDelay = settings.CustodianPassDelay},
      .Metadata = {.Enable = settings.MetadataEnable,
                   .File = settings.MetadataPath,
                   .RefreshInterval = base::Minutes(settings.MetadataRefreshRate)},
      .Hostname = {.Enabled = settings.DNSEnable,
                   .Nameserver = settings.DNSNameserverIP,
                   .Timeout = base::Millis(settings.DNSNameserverTimeout),
                   .ResolvePrivate = settings.DNSResolvePrivate,
                   .ResolvePublic = settings.DNSResolvePublic,
                   .UserDefPath = settings.DNSUserDefPath,
                   .UserDefRefreshRate = base::Minutes(settings.DNSUserDefRefreshRate),
                   .InclExclPath = settings.DNSInclExclPath,
                   .InclExclRefreshRate = base::Minutes(settings.DNSInclExclRefreshRate)},
      .MaxmindAsn = {.Enabled = settings.MaxmindAsnEnable, .DbPath = settings.MaxmindAsnPath},
      .MaxmindGeoip = {.Enabled = settings.MaxmindGeoipEnable,
                       .DbPath = settings.MaxmindGeoipPath,
                       .Attrs = settings.MaxmindGeoipValues,
                       .Lang = settings.MaxmindGeoipLang,
                       .InclExclPath = settings.MaxmindGeoipInclExclPath,
                       .InclExclRefreshRate =
                           base::Minutes(settings.MaxmindGeoipInclExclRefreshRate)},
  };
}

grisolet::GrisoletOptions GrisoletOptionsFrom(const jzdata::IPAddrOptions& settings,
                                              std::string_view dataPath) {
  using enum grisolet::AsPrefixPrecision;
  // Matched exactly, case included: "exact" and "all" are known, and anything else, such as
  // "Exact" or an empty text, becomes Unknown without an error here.
  const std::string& precision = settings.GrisoletAsPrefixPrecision;
  // The two persisted paths are derived and not configurable: a dataPath of "/data" gives
  // "/data/ipdb.pb.gz" and "/data/threat_collection.pb". They are separate from IpDbPath and
  // ThreatCollectionPath, which the user sets.
  return {
      .ApiAddr = settings.GrisoletApiAddr,
      .ApiKey = settings.GrisoletApiKey,
      .AsPrefixPrecision = precision == "exact" ? Exact
                           : precision == "all" ? All
                                                : Unknown,
      .Enabled = settings.GrisoletEnabled,
      .InclExclPath = settings.GrisoletInclExclPath,
      .InclExclRefreshRate = base::Minutes(settings.GrisoletInclExclRefreshRate),
      .IpDbPath = settings.GrisoletIpDbPath,
      .IpdbPersistedPath = fmt::format("{}/ipdb.pb.gz", dataPath),
      .RefreshRate = base::Minutes(settings.GrisoletRefreshRate),
      .ThreatCollectionPersistedPath = fmt::format("{}/threat_collection.pb", dataPath),
      .ThreatCollectionPath = settings.GrisoletThreatCollectionPath,
      .Timeout = base::Seconds(settings.GrisoletTimeout),
      .PersistenceInterval = base::Minutes(settings.GrisoletPersistenceInterval),
  };
}

}  // namespace marrowgate::enrichipaddr
