#pragma once

#include <functional>
#include <string_view>

#include "enrich/custodian.h"
#include "enrich/grisolet/options.h"
#include "enrich/hostname/enricher.h"
#include "enrich/maxmind/asn.h"
#include "enrich/maxmind/geoip.h"
#include "enrich/udm/enricher.h"
#include "jzdata/options.h"

namespace marrowgate::enrichipaddr {

struct Options {
  logger::Logger Logger = logger::Global();
  enrich::CustodianOptions Custodian;
  udm::Opts Metadata;
  hostname::Options Hostname;
  maxmind::AsnOptions MaxmindAsn;
  maxmind::GeoipOptions MaxmindGeoip;
  grisolet::GrisoletOptions Grisolet;
  std::function<void()> CacheHitFunc;
  std::function<void()> CacheMissFunc;
};

/// The cache and every source but the intelligence one, which stays off.
Options OptionsFrom(const jzdata::IPAddrOptions& settings);

/// That source, with its downloads kept in `dataPath`.
grisolet::GrisoletOptions GrisoletOptionsFrom(const jzdata::IPAddrOptions& settings,
                                              std::string_view dataPath);

}  // namespace marrowgate::enrichipaddr
