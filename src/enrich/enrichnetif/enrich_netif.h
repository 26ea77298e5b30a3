#pragma once

#include <cstdint>
#include <memory>

#include "enrich/cache.h"
#include "enrich/enrichnetif/netif.h"
#include "enrich/enrichnetif/options.h"

namespace marrowgate::enrichnetif {

/// What is known of an exporter's interface: from its option records, from polling it and from the
/// user's file, each winning over those before. All workers of a processor share one.
class EnrichNetif {
 public:
  static Result<std::unique_ptr<EnrichNetif>> New(const Options& options);
  ~EnrichNetif();

  /// "name", "descr" and "alias" are always text, and "type.id" is always unsigned. A miss may wait
  /// for the exporter, and is cached even if it found nothing.
  enrich::Answer Fetch(const enrich::AddressKey& ip, uint64_t ifIndex);

  void Store(const enrich::AddressKey& ip, uint64_t ifIndex, enrich::Answer answer);
  void Purge(const enrich::AddressKey& ip, uint64_t ifIndex);

  /// What is learned shows at the next miss; a cached answer stays as it is.
  void StoreOptionRecord(const enrich::AddressKey& ip, uint64_t ifIndex,
                         const jzdata::RecordFields& record);

  double CacheSize() const { return static_cast<double>(cache_.Size()); }

 private:
  struct Sources;

  EnrichNetif(const Options& options, std::unique_ptr<Sources> sources);

  const Options options_;
  const logger::Logger log_;
  const std::unique_ptr<Sources> sources_;
  enrich::Cache<Index> cache_;
};

}  // namespace marrowgate::enrichnetif
