#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace marrowgate::base {

/// A value that can be reached only through its lock.
template <typename T, typename Mutex = std::mutex>
class Guarded {
 public:
  /// Holds the lock for as long as it lives.
  template <typename Value, typename Lock>
  class Access {
   public:
    Access(Value& value, Mutex& mutex) : value_(value), lock_(mutex) {}
    Value& operator*() const { return value_; }
    Value* operator->() const { return &value_; }

   private:
    Value& value_;
    Lock lock_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Access<T, std::unique_lock<Mutex>> Lock() { return {value_, mutex_}; }
  Access<const T, std::unique_lock<Mutex>> Lock() const { return {value_, mutex_}; }

  /// For `SharedGuarded` only.
  Access<const T, std::shared_lock<Mutex>> Read() const { return {value_, mutex_}; }

 private:
  mutable Mutex mutex_;
  T value_{};
};

template <typename T>
using SharedGuarded = Guarded<T, std::shared_mutex>;

/// An immutable data set that is replaced as a whole. A reader keeps the version that it loaded.
template <typename T>
class Published {
 public:
  explicit Published(std::shared_ptr<const T> value = std::make_shared<const T>())
      : current_(std::move(value)) {}

  std::shared_ptr<const T> Load() const { return *current_.Lock(); }

  /// The old version is released after the lock, so that freeing it holds up no reader.
  void Store(std::shared_ptr<const T> value) { current_.Lock()->swap(value); }

 private:
  Guarded<std::shared_ptr<const T>> current_;
};

}  // namespace marrowgate::base
