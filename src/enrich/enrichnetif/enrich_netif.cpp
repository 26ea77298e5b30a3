/*
 * Answers what is known of an interface by merging up to three sources behind one cache. A miss in
 * Fetch asks the flow option records, then SNMP, then the user's file, and stores the merged
 * answer for later calls. Option records arrive separately through StoreOptionRecord and feed only
 * the flow source, so they do not touch an answer already cached.
 */
#include "enrich/enrichnetif/enrich_netif.h"

#include "enrich/debug_log.h"
#include "enrich/enrichnetif/flow.h"
#include "enrich/enrichnetif/metadata.h"
#include "enrich/enrichnetif/snmp_source.h"

namespace marrowgate::enrichnetif {
namespace {

using enrich::AddressKey;
using enrich::DebugKey;

constexpr std::string_view kLoggerName = "netif_enricher";

}  // namespace

/// Those that are off stay empty.
struct EnrichNetif::Sources {
  enrichnetif::Flow Flow;
  enrichnetif::Snmp Snmp;
  enrichnetif::Metadata Metadata;
};

Result<std::unique_ptr<EnrichNetif>> EnrichNetif::New(const Options& options) {
  const logger::Logger log = options.Logger.Named(kLoggerName);
  auto sources = std::make_unique<Sources>();
  // Opened even when off, since the options carry their own switch. The SNMP source is opened only
  // when enabled, so a broken access file cannot stop a start that does not poll.
  RETURN_IF_ERROR(sources->Metadata.Open(log, options.Metadata),
                  "Network Interface Metadata Enricher initialization failed");
  if (options.Snmp.Enabled) {
    RETURN_IF_ERROR(sources->Snmp.Open(log, options.Snmp),
                    "Network Interface SNMP Enricher initialization failed");
  }
  return std::unique_ptr<EnrichNetif>(new EnrichNetif(options, std::move(sources)));
}

// The cache's options are built from log_, so log_ must stay declared before cache_. The expiry
// callback holds its own copy of the logger.
EnrichNetif::EnrichNetif(const Options& options, std::unique_ptr<Sources> sources)
    : options_(options),
      log_(options.Logger.Named(kLoggerName)),
      sources_(std::move(sources)),
      cache_({.Logger = log_.Named("custodian"),
              .Custodian = options.Custodian,
              .CacheHitFunc = options.CacheHitFunc,
              .CacheMissFunc = options.CacheMissFunc,
              .ExpiredFunc = [log = log_.Named("custodian")](const Index& index) {
                if (!log.Enabled(logger::Level::Debug)) return;
                log.Debug(fmt::format("expired {}, initiating deletion", index.String()));
              }}) {}

// Defined here because Sources is incomplete in the header, and unique_ptr needs the full type to
// delete it.
EnrichNetif::~EnrichNetif() = default;

enrich::Answer EnrichNetif::Fetch(const AddressKey& ip, uint64_t ifIndex) {
  const Index index{ip, ifIndex};
  DebugKey(log_, "in-memory store fetching attributes - ", index);
  if (auto cached = cache_.Find(index)) {
    DebugKey(options_.Logger, "CACHE HIT for ", index);
    return std::move(*cached);
  }
  DebugKey(options_.Logger, "CACHE MISS for ", index);
  // Later merges overwrite earlier ones, so this order sets the precedence. The flow source needs
  // no check: it stays empty when option records are off.
  enrich::Attributes attributes = sources_->Flow.Fetch(index);
  if (options_.Snmp.Enabled) attributes.Merge(sources_->Snmp.Fetch(index));
  attributes.Merge(sources_->Metadata.Fetch(index));
  enrich::Answer answer = enrich::Share(attributes);
  // An empty answer is stored too, which spares a silent exporter a new poll at each call.
  Store(ip, ifIndex, answer);
  return answer;
}

void EnrichNetif::Store(const AddressKey& ip, uint64_t ifIndex, enrich::Answer answer) {
  const Index index{ip, ifIndex};
  const bool isNew = cache_.Merge(index, std::move(answer));
  DebugKey(log_,
           isNew ? "in-memory store adding attributes to new network interface - "
                 : "in-memory store adding attributes to existing network interface - ",
           index);
}

void EnrichNetif::Purge(const AddressKey& ip, uint64_t ifIndex) {
  const Index index{ip, ifIndex};
  DebugKey(log_, "in-memory store deleting - ", index);
  cache_.Purge(index);
}

void EnrichNetif::StoreOptionRecord(const AddressKey& ip, uint64_t ifIndex,
                                    const jzdata::RecordFields& record) {
  if (options_.FlowEnabled) sources_->Flow.Store({ip, ifIndex}, record);
}

}  // namespace marrowgate::enrichnetif
