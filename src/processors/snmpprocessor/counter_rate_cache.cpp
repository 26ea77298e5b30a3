/*
 * Remembers the last sample of each direction of an entity and derives per-second rates and link
 * utilization from the next one. Calls that carry a sample and a capacity end in Rates, which
 * finds the entity's shard by hash, swaps the new samples for the old under lock, and does the
 * arithmetic once the locks are released. ProcessBandwidthUtilization applies this to a finished
 * interface record, so the entity, timestamp, bandwidth and counters must already be set there.
 */
#include "processors/snmpprocessor/counter_rate_cache.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace marrowgate::snmpprocessor {

void CounterRateCache::Row::Lock() {
  // Two results of one interface rarely meet, and then for a few instructions.
  while (Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

bool CounterRateCache::Shard::Sweeps(int64_t now) const {
  constexpr std::chrono::milliseconds kSweepPeriod = std::chrono::hours(1);
  // The wall clock may also be set back.
  return std::abs(static_cast<double>(now) - static_cast<double>(SweptAt)) >= kSweepPeriod.count();
}

void CounterRateCache::Shard::ForgetIdle(int64_t now) {
  // Asked again although Rates has already asked: between its shared and its exclusive lock
  // another thread may have swept this shard.
  if (!Sweeps(now)) return;
  SweptAt = now;
  // The newer of the two timestamps decides, so a row lives on while either direction is sampled.
  // A direction never sampled holds kNever and cannot win the max.
  erase_if(Rows, [&](const auto& row) {
    const auto& [in, out] = row.second->Counters;
    return static_cast<double>(now) - std::max(in.Timestamp, out.Timestamp) > kRetention.count();
  });
}

double CounterRateCache::Rate(int64_t time, CounterKey key, uint64_t value) {
  Samples samples;
  samples[key.Counter] = value;
  return Rates(time, key.Entity, samples)[key.Counter];
}

std::array<double, 2> CounterRateCache::Rates(int64_t time, std::string_view entity,
                                              const Samples& samples) {
  std::array<double, 2> rates{};
  // Leaves before any lock, so an entity without samples gets no row.
  if (!samples[CounterKey::In] && !samples[CounterKey::Out]) return rates;
  std::array<CounterEntry, 2> previous;
  const auto replace = [&](Row& row) {
    for (size_t counter = 0; counter < samples.size(); ++counter) {
      if (samples[counter]) {
        previous[counter] = std::exchange(row.Counters[counter], {time, *samples[counter]});
      }
    }
  };

  const HashedEntity key{entity, Hash()(entity)};
  auto& guarded = shards_[key.Hash % shards_.size()];
  bool found = false;
  // A due sweep makes this branch give way to the exclusive one even for a known row. Holding the
  // shared lock keeps the row alive, since rows are erased only under the exclusive lock; the
  // row's own lock then keeps two samplers apart.
  if (const auto shard = guarded.Read(); !shard->Sweeps(time)) {
    if (const auto place = shard->Rows.find(key); place != shard->Rows.end()) {
      Row& row = *place->second;
      row.Lock();
      replace(row);
      row.Unlock();
      found = true;
    }
  }
  if (!found) {  // under this lock no reader holds a row
    const auto shard = guarded.Lock();
    shard->ForgetIdle(time);
    // The lookup is repeated because the sweep may just have erased the row, or another thread may
    // have added it while no lock was held.
    auto place = shard->Rows.find(key);
    if (place == shard->Rows.end()) {
      place = shard->Rows.try_emplace(std::string(entity), std::make_unique<Row>()).first;
    }
    replace(*place->second);
  }

  for (size_t counter = 0; counter < samples.size(); ++counter) {
    const CounterEntry& before = previous[counter];
    const std::optional<uint64_t> value = samples[counter];
    // By now the new sample is stored in any case. A counter that fell or a time that stood still
    // gives 0 here but is still the base for the next call.
    if (!value || before.Timestamp == kNever || time <= before.Timestamp || *value < before.Value) {
      continue;
    }
    // Unsigned subtraction, since the signed one could overflow for timestamps far apart; the
    // check above makes the result positive.
    const uint64_t elapsed = static_cast<uint64_t>(time) - static_cast<uint64_t>(before.Timestamp);
    rates[counter] =
        static_cast<double>(*value - before.Value) / static_cast<double>(elapsed) * 1000;
  }
  return rates;
}

double CounterRateCache::Utilization(int64_t time, CounterKey key, uint64_t value,
                                     double multiplier, double capacity) {
  Samples samples;
  samples[key.Counter] = value;
  return Utilization(time, key.Entity, samples, multiplier, capacity)[key.Counter];
}

std::array<double, 2> CounterRateCache::Utilization(int64_t time, std::string_view entity,
                                                    const Samples& samples, double multiplier,
                                                    double capacity) {
  // Must come before Rates, which would replace the stored sample.
  if (capacity <= 0) return {};
  if (multiplier == 0) multiplier = 1;
  std::array<double, 2> shares = Rates(time, entity, samples);
  // For example, 1000 octets more after 1000 ms is a rate of 1000; times 8 over a capacity of
  // 16000 that is 50 percent.
  for (double& share : shares) share = std::min(share * multiplier / capacity * 100, 100.0);
  return shares;
}

size_t CounterRateCache::Size() const {
  size_t size = 0;
  // Shards are locked one after another, so with writers at work the sum belongs to no single
  // moment.
  for (const auto& shard : shards_) size += shard.Read()->Rows.size();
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

  constexpr double kBitsPerOctet = 8;
  const auto [in, out] =
      rates.Utilization(static_cast<int64_t>(*time), *entity,
                        {measurement("netif.bytes.in"_field), measurement("netif.bytes.out"_field)},
                        kBitsPerOctet, static_cast<double>(*capacity));
  // A direction without a counter is written as 0 and still halves the total: 50 in and nothing
  // out gives 25.
  record.Fields.Set("netif.bandwidth.util.in"_field, in);
  record.Fields.Set("netif.bandwidth.util.out"_field, out);
  record.Fields.Set("netif.bandwidth.util.total"_field, (in + out) * 0.5);
}

}  // namespace marrowgate::snmpprocessor
