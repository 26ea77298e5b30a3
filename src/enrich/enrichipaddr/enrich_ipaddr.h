#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "enrich/address_key.h"
#include "enrich/cache.h"
#include "enrich/enrichipaddr/options.h"

namespace marrowgate::enrichipaddr {

/// What is known of an address: its autonomous system, host name, location, the intelligence on
/// it and the user's metadata. All workers of a processor share one.
class EnrichIPaddr {
 public:
  /// `stop` cuts short the first download of the intelligence source.
  static Result<std::unique_ptr<EnrichIPaddr>> New(const Options& options,
                                                   const std::stop_token& stop = {});
  ~EnrichIPaddr();

  /// Takes a binary address or any text, and always answers at least "as.asn", "as.org" and
  /// "as.label". Read the values through `enrich::InContext`. A miss may wait for DNS.
  enrich::Answer Fetch(const enrich::AddressKey& ip);

  void Store(const enrich::AddressKey& ip, enrich::Answer answer);
  void Purge(const enrich::AddressKey& ip);
  double CacheSize() const { return static_cast<double>(cache_.Size()); }

  udm::Enricher& GetUDMEnricher() { return *metadata_; }

 private:
  struct Sources;

  EnrichIPaddr(const Options& options, std::unique_ptr<udm::Enricher> metadata,
               std::unique_ptr<const Sources> sources);

  enrich::Attributes Gather(const std::string& ip) const;
  void AddMetadata(const std::string& ip, enrich::Attributes& attributes) const;

  const Options options_;
  const logger::Logger log_;
  const logger::Logger storeLog_;
  const std::unique_ptr<udm::Enricher> metadata_;
  const std::unique_ptr<const Sources> sources_;
  enrich::Cache<enrich::AddressKey> cache_;
};

}  // namespace marrowgate::enrichipaddr
