#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/clock.h"
#include "xstore/recordstore/contracts.h"

namespace marrowgate::recordstore {

/// The records of one file in memory. They are only ever replaced as a whole, so a snapshot never
/// changes and needs no lock.
template <StoreValue T>
class Cache {
 public:
  using Snapshot = std::shared_ptr<const NodeState<T>>;

  void Reload(NodeState<T> records) {
    Snapshot next = std::make_shared<const NodeState<T>>(std::move(records));
    const std::lock_guard lock(mutex_);
    records_.swap(next);
    changed_.notify_all();
  }

  /// Sets one key.
  void Update(const std::string& key, Record<T> value) {
    const std::lock_guard lock(mutex_);
    auto next = std::make_shared<NodeState<T>>(*records_);
    next->insert_or_assign(key, std::move(value));
    records_ = std::move(next);
    changed_.notify_all();
  }

  Snapshot ReadState() const {
    const std::lock_guard lock(mutex_);
    return records_;
  }

  /// Never waits.
  Result<Record<T>> Read(std::string_view key) const {
    const Snapshot records = ReadState();
    const auto found = records->find(key);
    if (found == records->end()) return Fail("key not found: {}", key);
    return found->second;
  }

  /// Returns false if the records are still `seen` after `timeout`.
  bool WaitForChange(const Snapshot& seen, base::Duration timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return records_ != seen; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Snapshot records_ = std::make_shared<const NodeState<T>>();
};

/// Reads a cache, which must outlive it, with some patience.
template <StoreValue T>
class NodeReader {
 public:
  explicit NodeReader(const Cache<T>& cache, base::Duration timeout = std::chrono::seconds(5))
      : cache_(cache), timeout_(timeout) {}

  /// Waits for a key that is missing, or whose record has no JSON form. Every change of the cache
  /// starts the time-out anew.
  Result<Record<T>> Read(std::string_view key) const {
    for (;;) {
      const auto seen = cache_.ReadState();
      const Result<Record<T>> record = cache_.Read(key);
      if (record && (!*record || (*record)->Marshal(StoreFormat::Json))) return record;
      if (!cache_.WaitForChange(seen, timeout_))
        return Fail("NodeReader Read timeout waiting for node data");
    }
  }

  typename Cache<T>::Snapshot ReadState() const { return cache_.ReadState(); }

 private:
  const Cache<T>& cache_;
  const base::Duration timeout_;
};

}  // namespace marrowgate::recordstore
