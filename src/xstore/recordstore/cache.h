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

  explicit Cache(base::Duration timeout = std::chrono::seconds(5)) : timeout_(timeout) {}

  void Reload(NodeState<T> records) {
    Snapshot next = std::make_shared<const NodeState<T>>(std::move(records));
    const std::lock_guard lock(mutex_);
    records_.swap(next);
    changed_.notify_all();
  }

  Snapshot ReadState() const {
    const std::lock_guard lock(mutex_);
    return records_;
  }

  /// Waits for a key that is missing, or whose record has no JSON form. Every reload starts the
  /// time-out anew.
  Result<Record<T>> Read(std::string_view key) const {
    for (;;) {
      const Snapshot seen = ReadState();
      if (const auto found = seen->find(key); found != seen->end()) {
        if (!found->second || found->second->Marshal(StoreFormat::Json)) return found->second;
      }
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, timeout_, [&] { return records_ != seen; }))
        return Fail("NodeReader Read timeout waiting for node data");
    }
  }

 private:
  const base::Duration timeout_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Snapshot records_ = std::make_shared<const NodeState<T>>();
};

}  // namespace marrowgate::recordstore
