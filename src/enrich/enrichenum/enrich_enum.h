#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "enrich/address_key.h"
#include "enrich/cache.h"

namespace marrowgate::enrichenum {

/// The kind of a code.
enum class OptionType : uint8_t {
  CiscoFirewallEvent,
  CiscoFirewallZonePair,
  CiscoSdwanDropCause,
  CiscoTrustSecGroupTag,
  FlowMeterClass,
  Vrf,
};

struct Index {
  bool operator==(const Index&) const = default;
  friend size_t hash_value(const Index& index);

  enrich::AddressKey ExportIP;
  uint64_t ID = 0;
  enrichenum::OptionType OptionType{};
};

/// The names that exporters announce for their numeric codes. A name is forgotten unless it is
/// announced again within its time to live. Any thread may call any operation.
class EnrichEnum {
 public:
  explicit EnrichEnum(enrich::CustodianOptions custodian, std::function<void()> cacheHitFunc = {},
                      std::function<void()> cacheMissFunc = {});

  /// A text: the name, or "unlearned (7)".
  jzdata::Value Fetch(const enrich::AddressKey& exporter, uint64_t id, OptionType type) const;
  void Store(const enrich::AddressKey& exporter, uint64_t id, OptionType type,
             std::string_view name);

  double CacheSize() const { return static_cast<double>(cache_.Size()); }
  std::vector<std::pair<Index, jzdata::Value>> CacheEntries() const { return cache_.Entries(); }

 private:
  const logger::Logger log_ = logger::Global().Named("enum_enricher");
  const logger::Logger storeLog_ = log_.Named("memstore");
  enrich::Cache<Index, jzdata::Value> cache_;
};

}  // namespace marrowgate::enrichenum
