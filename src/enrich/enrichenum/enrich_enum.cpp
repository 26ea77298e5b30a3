/*
 * Remembers names in an expiring cache under exporter, number and kind together, so the same
 * number may mean different things to different exporters or kinds.
 */
#include "enrich/enrichenum/enrich_enum.h"

namespace marrowgate::enrichenum {

// Covers the same three members as the defaulted equality, so equal indices hash alike.
size_t hash_value(const Index& index) {
  size_t hash = hash_value(index.ExportIP);
  boost::hash_combine(hash, index.ID);
  boost::hash_combine(hash, index.OptionType);
  return hash;
}

EnrichEnum::EnrichEnum(enrich::CustodianOptions custodian, std::function<void()> cacheHitFunc,
                       std::function<void()> cacheMissFunc)
    : cache_({.Logger = log_.Named("custodian"),
              .Custodian = custodian,
              .CacheHitFunc = std::move(cacheHitFunc),
              .CacheMissFunc = std::move(cacheMissFunc),
              .ExpiredFunc = [log = log_.Named("custodian")](const Index&) {
                log.Debug("deleted entry");
              }}) {}

jzdata::Value EnrichEnum::Fetch(const enrich::AddressKey& exporter, uint64_t id,
                                OptionType type) const {
  if (storeLog_.Enabled(logger::Level::Debug)) {
    storeLog_.Debug(fmt::format("fetching attributes - ip {} id {}", exporter.String(), id));
  }
  // Presence decides, not content: a stored empty name is returned as it is. The placeholder is
  // not stored, so asking again is another miss.
  if (auto name = cache_.Find(Index{exporter, id, type})) return std::move(*name);
  return fmt::format("unlearned ({})", id);
}

void EnrichEnum::Store(const enrich::AddressKey& exporter, uint64_t id, OptionType type,
                       std::string_view name) {
  if (storeLog_.Enabled(logger::Level::Debug)) {
    storeLog_.Debug(
        fmt::format("adding attributes to new enum - {} appid {}", exporter.String(), id));
  }
  // Replaces instead of merging, so the latest announcement wins.
  cache_.Replace({exporter, id, type}, name);
}

}  // namespace marrowgate::enrichenum
