#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "base/guarded.h"
#include "base/striped_mutex.h"
#include "enrich/attributes.h"
#include "enrich/custodian.h"
#include "enrich/lender.h"

namespace marrowgate::enrich {

/// The cache of every enricher. An entry lives for a fixed time after its last store, whatever its
/// hits. Any thread may call any operation, and a store is seen as soon as it returns.
///
/// `Key` has `==` and `hash_value`. `Value` is an `Answer`, or else cheap to copy.
template <typename Key, typename Value = Answer>
class Cache {
 public:
  struct Options {
    logger::Logger Logger;  ///< the custodian's
    CustodianOptions Custodian;
    // These may be empty. The first two run on the thread that looks up, the last on the
    // custodian's, and none of them under a lock.
    std::function<void()> CacheHitFunc;
    std::function<void()> CacheMissFunc;
    std::function<void(const Key&)> ExpiredFunc;
  };

  explicit Cache(Options options)
      : options_(std::move(options)),
        custodian_(StartCustodian(options_.Logger, options_.Custodian.PassDelay,
                                  [this](int64_t now) { Expire(now); })) {}

  /// `key` may also be a view of a key, which hashes like it and compares equal to it.
  template <typename Probe = Key>
  std::optional<Value> Find(const Probe& key) const {
    std::optional<Value> value;
    {
      const Hashed<Probe> hashed{key, Hash()(key)};
      const auto shard = shards_[ShardOf(hashed.Code)].Read();
      const auto found = shard->Entries.find(hashed);
      if (found != shard->Entries.end()) value = shard->Values.Lend(found->second.Cached);
    }
    if (const auto& count = value ? options_.CacheHitFunc : options_.CacheMissFunc) count();
    return value;
  }

  /// Both renew the entry's life, and return whether the key is new. `Merge` keeps the attributes
  /// that the key has and `answer` lacks.
  bool Replace(const Key& key, Value value) {
    return Store(key, std::move(value), [](const Value&, Value&) {});
  }
  bool Merge(const Key& key, Answer answer) requires std::same_as<Value, Answer> {
    return Store(key, std::move(answer), [](const Answer& cached, Answer& later) {
      Attributes merged = *cached;
      merged.Merge(Attributes(*later));
      later = Share(merged);
    });
  }

  void Purge(const Key& key) {
    const auto shard = shards_[ShardOf(Hash()(key))].Lock();
    const auto found = shard->Entries.find(key);
    if (found == shard->Entries.end()) return;
    shard->Values.Retire(std::move(found->second.Cached));
    shard->Entries.erase(found);
  }

  size_t Size() const {
    size_t size = 0;
    for (const auto& shard : shards_) size += shard.Read()->Entries.size();
    return size;
  }

  /// A copy of all entries, in no particular order.
  std::vector<std::pair<Key, Value>> Entries() const {
    std::vector<std::pair<Key, Value>> copy;
    for (const auto& guarded : shards_) {
      const auto shard = guarded.Read();
      for (const auto& [key, entry] : shard->Entries) copy.emplace_back(key, entry.Cached);
    }
    return copy;
  }

 private:
  struct Entry {
    Value Cached;
    int64_t Expiry;
  };

  // Lets one hashing choose both the shard and the slot.
  template <typename Probe>
  struct Hashed {
    bool operator==(const Key& key) const { return Wanted == key; }

    const Probe& Wanted;
    size_t Code;
  };

  struct Hash {
    using is_transparent = void;

    template <typename Probe>
    size_t operator()(const Probe& key) const {
      return boost::hash<Probe>()(key);
    }
    template <typename Probe>
    size_t operator()(const Hashed<Probe>& key) const {
      return key.Code;
    }
  };

  // A store, a growing table or an expiry pass holds up the readers of one shard only.
  struct Shard {
    boost::unordered_flat_map<Key, Entry, Hash, std::equal_to<>> Entries;
    Lender<Value> Values;
  };
  static constexpr int kShardBits = 6;

  static size_t ShardOf(size_t hash) { return hash * 0x9e3779b97f4a7c15 >> (64 - kShardBits); }

  template <typename Combine>
  bool Store(const Key& key, Value value, Combine combine) {
    const base::Duration life = base::Seconds(options_.Custodian.TTL);
    const int64_t expiry = ExpiryClock() + life / std::chrono::seconds(1);
    const auto shard = shards_[ShardOf(Hash()(key))].Lock();
    const auto [place, isNew] = shard->Entries.try_emplace(key);
    if (!isNew) {
      combine(place->second.Cached, value);
      shard->Values.Retire(std::move(place->second.Cached));
    }
    place->second = {std::move(value), expiry};
    return isNew;
  }

  void Expire(int64_t now) {
    for (auto& shard : shards_) {
      const auto expired = TakeExpired(*shard.Lock(), now);  // and freed after the lock
      for (const auto& [key, value] : expired) {
        if (options_.ExpiredFunc) options_.ExpiredFunc(key);
      }
    }
  }

  static std::vector<std::pair<Key, Value>> TakeExpired(Shard& shard, int64_t now) {
    std::vector<std::pair<Key, Value>> expired;
    erase_if(shard.Entries, [&](const auto& entry) {
      if (entry.second.Expiry >= now) return false;
      expired.emplace_back(entry.first, entry.second.Cached);
      shard.Values.Retire(entry.second.Cached);
      return true;
    });
    shard.Values.Release();
    return expired;
  }

  const Options options_;
  std::vector<base::Guarded<Shard, base::StripedMutex>> shards_{1 << kShardBits};
  std::jthread custodian_;
};

}  // namespace marrowgate::enrich
