#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace marrowgate::base {

inline constexpr size_t kStripes = 16;

/// The calling thread's place in data that is split so that threads share no cache line.
inline size_t OwnStripe() {
  static std::atomic<size_t> threads = 0;
  thread_local const size_t stripe = threads++ % kStripes;
  return stripe;
}

/// A reader-writer lock for data that many threads read at a high rate. Each thread reads under a
/// mutex of its own, so readers share no cache line; a writer takes them all. Unlike with
/// `std::shared_mutex`, overlapping readers cannot keep a writer out.
class StripedMutex {
 public:
  void lock_shared() { stripes_[OwnStripe()].Mutex.lock(); }
  void unlock_shared() { stripes_[OwnStripe()].Mutex.unlock(); }

  void lock() {
    for (Stripe& stripe : stripes_) stripe.Mutex.lock();
  }
  void unlock() {
    for (Stripe& stripe : stripes_) stripe.Mutex.unlock();
  }

 private:
  struct alignas(64) Stripe {
    std::mutex Mutex;
  };

  std::array<Stripe, kStripes> stripes_;
};

}  // namespace marrowgate::base
