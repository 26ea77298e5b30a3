#include "processors/snmpprocessor/counter_rate_cache.h"

#include <algorithm>
#include <cstdlib>

namespace marrowgate::snmpprocessor {

void CounterRateCache::Shard::ForgetIdle(int64_t now) {
  constexpr std::chrono::milliseconds kSweepPeriod = std::chrono::hours(1);
  // The wall clock may also be set back.
  if (std::abs(static_cast<double>(now) - SweptAt) < kSweepPeriod.count()) return;
  SweptAt = now;
  erase_if(Entities, [&](const auto& entity) {
    const auto& [in, out] = entity.second;
    return static_cast<double>(now) - std::max(in.Timestamp, out.Timestamp) > kRetention.count();
  });
}

double CounterRateCache::Rate(int64_t time, CounterKey key, uint64_t value) {
  CounterEntry previous{time, value};
  {
    const auto shard = shards_[Hash()(key.Entity) % shards_.size()].Lock();
    shard->ForgetIdle(time);
    auto entity = shard->Entities.find(key.Entity);
    if (entity == shard->Entities.end()) {
      entity = shard->Entities.try_emplace(std::string(key.Entity)).first;
    }
    std::swap(previous, entity->second[key.Counter]);
  }
  if (previous.Timestamp == kNever || time <= previous.Timestamp || value < previous.Value) {
    return 0;
  }
  const uint64_t elapsed = static_cast<uint64_t>(time) - static_cast<uint64_t>(previous.Timestamp);
  return static_cast<double>(value - previous.Value) / static_cast<double>(elapsed) * 1000;
}

double CounterRateCache::Utilization(int64_t time, CounterKey key, uint64_t value,
                                     double multiplier, double capacity) {
  if (capacity <= 0) return 0;
  if (multiplier == 0) multiplier = 1;
  return std::min(Rate(time, key, value) * multiplier / capacity * 100, 100.0);
}

size_t CounterRateCache::Size() const {
  size_t size = 0;
  for (const auto& shard : shards_) size += shard.Lock()->Entities.size();
  return size;
}

void ProcessBandwidthUtilization(jzdata::Record& record, CounterRateCache& rates) {
  const auto tag = [&](jzdata::FieldName name) {
    const jzdata::Value* value = record.RevFields.Find(name);
    return value ? value->AsText() : std::nullopt;
  };
  const auto measurement = [&](jzdata::FieldName name) {
    const jzdata::Value* value = record.Fields.Find(name);
    return value ? value->AsUint() : std::nullopt;
  };
  if (tag("snmp.object.name"_field) != "IF-MIB::ifEntry") return;
  const auto entity = tag("snmp.object.entity"_field);
  const auto time = measurement("record.collect.timestamp"_field);
  const auto capacity = measurement("netif.bandwidth.bw"_field);
  if (!entity || !time || !capacity) return;

  const auto utilization = [&](jzdata::FieldName name, CounterKey::Direction direction) {
    constexpr double kBitsPerOctet = 8;
    const auto octets = measurement(name);
    if (!octets) return 0.0;
    return rates.Utilization(static_cast<int64_t>(*time), {*entity, direction}, *octets,
                             kBitsPerOctet, static_cast<double>(*capacity));
  };
  const double in = utilization("netif.bytes.in"_field, CounterKey::In);
  const double out = utilization("netif.bytes.out"_field, CounterKey::Out);
  record.Fields.Set("netif.bandwidth.util.in"_field, in);
  record.Fields.Set("netif.bandwidth.util.out"_field, out);
  record.Fields.Set("netif.bandwidth.util.total"_field, (in + out) * 0.5);
}

}  // namespace marrowgate::snmpprocessor
