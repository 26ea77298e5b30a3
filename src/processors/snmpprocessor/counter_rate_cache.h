#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "base/guarded.h"
#include "base/striped_mutex.h"
#include "jzdata/record.h"

namespace marrowgate::snmpprocessor {

/// One of the two octet counters of an interface.
struct CounterKey {
  enum Direction : uint8_t { In, Out };

  std::string_view Entity;
  Direction Counter;
};

/// Turns successive samples of counters into rates. Times are Unix milliseconds. Safe from any
/// thread.
class CounterRateCache {
 public:
  /// An interface without a sample for this long is forgotten. It lets a daily poll through.
  static constexpr std::chrono::milliseconds kRetention = std::chrono::hours(25);

  /// Samples of both counters of an entity, by direction. A missing one is neither read nor stored.
  using Samples = std::array<std::optional<uint64_t>, 2>;

  /// Per second, since the previous sample, which this one replaces. It is 0 for the first sample,
  /// for a counter that went down and for a time that did not advance.
  double Rate(int64_t time, CounterKey key, uint64_t value);

  /// The rate times `multiplier`, as a percentage of `capacity`, at most 100. Without a capacity it
  /// is 0 and the sample is not stored.
  double Utilization(int64_t time, CounterKey key, uint64_t value, double multiplier,
                     double capacity);

  /// The same for both counters of `entity`, which it looks up once. A missing sample gives 0.
  std::array<double, 2> Utilization(int64_t time, std::string_view entity, const Samples& samples,
                                    double multiplier, double capacity);

  /// In interfaces.
  size_t Size() const;

 private:
  static constexpr int64_t kNever = INT64_MIN;

  struct CounterEntry {
    int64_t Timestamp = kNever;
    uint64_t Value = 0;
  };

  /// The samples of one entity, in a cache line of their own: taking a sample writes nothing else,
  /// so the workers that take turns at an interface pass one line between them.
  struct alignas(64) Row {
    void Lock();
    void Unlock() { Busy.clear(std::memory_order_release); }

    std::atomic_flag Busy;
    std::array<CounterEntry, 2> Counters;
  };

  /// An entity with its hash, which picks the shard too and so is computed once.
  struct HashedEntity {
    std::string_view Text;
    size_t Hash;
  };

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view entity) const {
      return std::hash<std::string_view>()(entity);
    }
    size_t operator()(const HashedEntity& entity) const { return entity.Hash; }
  };

  struct Equal {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return a == b; }
    bool operator()(const std::string& a, const HashedEntity& b) const { return a == b.Text; }
    bool operator()(const HashedEntity& a, const std::string& b) const { return a.Text == b; }
  };

  // Samples are taken under the shard's shared lock. Only a new entity and the hourly sweep take
  // the exclusive one.
  struct Shard {
    bool Sweeps(int64_t now) const;
    void ForgetIdle(int64_t now);

    boost::unordered_flat_map<std::string, std::unique_ptr<Row>, Hash, Equal> Rows;
    int64_t SweptAt = 0;  // written under the exclusive lock only
  };

  std::array<double, 2> Rates(int64_t time, std::string_view entity, const Samples& samples);

  std::array<base::Guarded<Shard, base::StripedMutex>, 64> shards_;
};

/// Adds "netif.bandwidth.util.in", ".out" and ".total" to a record of the interface table.
void ProcessBandwidthUtilization(jzdata::Record& record, CounterRateCache& rates);

}  // namespace marrowgate::snmpprocessor
