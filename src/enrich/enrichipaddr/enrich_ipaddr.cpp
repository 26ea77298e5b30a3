/*
 * Answers what is known of an address from a cache, and on a miss asks the sources one after
 * another and stores the result. New starts the sources and hands them to the private constructor,
 * so an object exists only if every enabled source could start. Gather begins with the autonomous
 * system, whose number it passes to the host name, location and intelligence sources, and ends
 * with the user's metadata. Each step writes over the earlier ones, so the order of the calls is
 * the order of precedence.
 */
#include "enrich/enrichipaddr/enrich_ipaddr.h"

#include <algorithm>

#include "enrich/grisolet/grisolet.h"

namespace marrowgate::enrichipaddr {
namespace {

using enrich::AddressKey;
using enrich::Attributes;

constexpr std::string_view kLoggerName = "ipaddr_enricher";

// The names that callers place under the address's own prefix anyway, so that a user's leading
// dot, which asks for just that, is dropped from them.
constexpr std::string_view kSchemaFields[] = {"host.name",
                                              "udm.id",
                                              "ip.subnet.name",
                                              "ip.subnet.tags",
                                              "vlan.tag.id",
                                              "isInternal",
                                              "as.asn",
                                              "as.label",
                                              "as.org",
                                              "geo.city.name",
                                              "geo.continent.name",
                                              "geo.country.code",
                                              "geo.loc.coord",
                                              "geo.tz.name",
                                              "geo.country.name",
                                              "ip.routed_block",
                                              "geo.continent.code",
                                              "sec.threat.name",
                                              "sec.threat.score",
                                              "sec.threat.risk.score",
                                              "sec.threat.confidence.score",
                                              "sec.threat.feed.name",
                                              "mitre.attack.matrix.name",
                                              "mitre.attack.tactic.name",
                                              "mitre.attack.technique.name",
                                              "mitre.attack.sub_technique.name",
                                              "app.name",
                                              "app.category.name",
                                              "app.subcategory.name",
                                              "cloud.provider.name",
                                              "cloud.region.name",
                                              "cloud.service.name"};

Attributes AsFallback(std::string_view ip) {
  const auto address = base::IPAddress::Parse(ip);
  const char* const word = !address                    ? "UNDETERMINED"
                           : base::IsPrivate(*address) ? "PRIVATE"
                                                       : "PUBLIC";
  Attributes attributes;
  attributes.Set("as.asn"_field, 0U);
  attributes.Set("as.org"_field, word);
  attributes.Set("as.label"_field, word);
  return attributes;
}

// The address becomes a text only if the entry is wanted.
void Debug(const logger::Logger& log, std::string_view message, const AddressKey& ip,
           std::source_location where = std::source_location::current()) {
  if (log.Enabled(logger::Level::Debug)) log.Debug(message, {{"ip", ip.String()}}, where);
}

}  // namespace

// Defined here and only declared in the header, which therefore does not need the header of
// Grisolet.
struct EnrichIPaddr::Sources {
  hostname::Enricher Hostname;
  maxmind::Asn MaxmindAsn;
  maxmind::Geoip MaxmindGeoip;
  std::unique_ptr<grisolet::Grisolet> Grisolet;
};

// Starts the sources in turn and returns at the first failure, with a prefix that names the
// source. What was built until then is released by its owners on the way out.
Result<std::unique_ptr<EnrichIPaddr>> EnrichIPaddr::New(const Options& options,
                                                        const std::stop_token& stop) {
  const logger::Logger log = options.Logger.Named(kLoggerName);
  auto metadata = std::make_unique<udm::Enricher>(log, options.Metadata);
  RETURN_IF_ERROR(metadata->Initialize(), "IP Metadata Enricher initialization failed");
  // Reached only after the first load succeeded.
  metadata->Run();

  ASSIGN_OR_RETURN(auto names, hostname::Enricher::New(log, options.Hostname),
                   "Hostname Enricher initialization failed");
  ASSIGN_OR_RETURN(auto asn, maxmind::Asn::New(log, options.MaxmindAsn),
                   "Maxmind ASN Enricher initialization failed");
  ASSIGN_OR_RETURN(auto geoip, maxmind::Geoip::New(log, options.MaxmindGeoip),
                   "Maxmind GeoIP Enricher initialization failed");
  // Built even when it is disabled, so the pointer in Sources is never null; only Run depends on
  // the setting.
  auto intelligence = std::make_unique<grisolet::Grisolet>(log, options.Grisolet);
  if (options.Grisolet.Enabled) {
    RETURN_IF_ERROR(intelligence->Run(stop), "Grisolet Enricher initialization failed");
  }

  auto sources = std::make_unique<const Sources>(
      Sources{std::move(names), std::move(asn), std::move(geoip), std::move(intelligence)});
  // The constructor is private, which std::make_unique could not call.
  return std::unique_ptr<EnrichIPaddr>(
      new EnrichIPaddr(options, std::move(metadata), std::move(sources)));
}

// Copies the options, so the caller's need not outlive the object. Members are initialized in the
// order of their declaration, so log_ is ready when storeLog_ and cache_ derive their loggers from
// it.
EnrichIPaddr::EnrichIPaddr(const Options& options, std::unique_ptr<udm::Enricher> metadata,
                           std::unique_ptr<const Sources> sources)
    : options_(options),
      log_(options.Logger.Named(kLoggerName)),
      storeLog_(log_.Named("memstore")),
      metadata_(std::move(metadata)),
      sources_(std::move(sources)),
      cache_({.Logger = log_.Named("custodian"),
              .Custodian = options.Custodian,
              .CacheHitFunc = options.CacheHitFunc,
              .CacheMissFunc = options.CacheMissFunc,
              .ExpiredFunc = [log = log_.Named("custodian")](const AddressKey& ip) {
                // The callback holds its own copy of the logger and does not refer to the object.
                Debug(log, "ip expired, initiating deletion", ip);
              }}) {}

// Must stand where Sources is complete, since the unique_ptr deletes it here.
EnrichIPaddr::~EnrichIPaddr() = default;

enrich::Answer EnrichIPaddr::Fetch(const AddressKey& ip) {
  Debug(storeLog_, "fetching attributes", ip);
  if (auto cached = cache_.Find(ip)) {
    Debug(options_.Logger, "CACHE HIT", ip);
    return std::move(*cached);
  }
  Debug(options_.Logger, "CACHE MISS", ip);
  // The sources take a text, so a binary address is written out for them, while the cache keeps
  // the key as it was given.
  enrich::Answer answer = enrich::Share(Gather(ip.String()));
  Store(ip, answer);
  return answer;
}

void EnrichIPaddr::Store(const AddressKey& ip, enrich::Answer answer) {
  // Merges into an entry that is already there instead of replacing it; the result tells which of
  // the two happened, so the log entry has to follow.
  const bool isNew = cache_.Merge(ip, std::move(answer));
  Debug(storeLog_, isNew ? "adding attributes to new ip" : "adding attributes to existing ip", ip);
}

void EnrichIPaddr::Purge(const AddressKey& ip) {
  Debug(storeLog_, "deleting ip", ip);
  // The next Fetch of this address counts as a miss and asks the sources again.
  cache_.Purge(ip);
}

// Of the sources only DNS ever waits, so nothing is gained by asking them side by side.
Attributes EnrichIPaddr::Gather(const std::string& ip) const {
  Attributes attributes = sources_->MaxmindAsn.Fetch(ip);
  // Covers both a source that is off and an address it does not know, since either leaves the
  // attributes empty.
  if (attributes.Empty()) attributes = AsFallback(ip);
  // Needs "as.asn" to be present and unsigned; the fallback ensures it, and a non-empty answer of
  // the source above must do so too. The number is read before the merges, so if Grisolet later
  // turns 0 into 7, the sources were still asked with 0.
  const uint64_t asn = *attributes.Find("as.asn"_field)->AsUint();

  if (options_.Hostname.Enabled) attributes.Merge(sources_->Hostname.Fetch(ip, asn));
  if (options_.MaxmindGeoip.Enabled) attributes.Merge(sources_->MaxmindGeoip.Fetch(ip, asn));
  if (options_.Grisolet.Enabled) attributes.Merge(sources_->Grisolet->Fetch(ip, asn));
  // Last, so that the user's own values win over those of every source.
  if (options_.Metadata.Enable) AddMetadata(ip, attributes);
  return attributes;
}

void EnrichIPaddr::AddMetadata(const std::string& ip, Attributes& attributes) const {
  const auto metadata = metadata_->Enrich(ip);
  // A failure costs only the metadata: the attributes gathered so far stay and are still answered.
  if (!metadata) {
    return log_.Warn("failed to enrich IP address with metadata",
                     {{"ip", ip}, {"error", metadata.error()}});
  }
  for (const auto& [name, value] : metadata->Interned()) {
    const std::string_view text = name.Text();
    // ".host.name" becomes "host.name", while ".site" is not in the list and keeps its dot. The
    // test for the dot comes first, so substr(1) is never asked of an empty name.
    const bool dropsDot =
        text.starts_with('.') && std::ranges::count(kSchemaFields, text.substr(1)) > 0;
    attributes.Set(dropsDot ? jzdata::FieldName::Intern(text.substr(1)) : name, value);
  }
}

}  // namespace marrowgate::enrichipaddr
