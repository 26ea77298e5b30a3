#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "base/clock.h"

// Cancellation is `std::stop_token` throughout, and every thread has an owner that joins it.
namespace marrowgate::base {

/// A thread under a name that `top` and debuggers show (its first 15 characters).
/// Destroying it requests a stop and joins.
std::jthread StartThread(std::string name, std::function<void(std::stop_token)> body);

/// Return false if they were cut short by `stop`.
bool SleepUntil(const std::stop_token& stop, Instant deadline);
bool SleepWithContext(const std::stop_token& stop, Duration duration);

/// Ticks at a fixed rate, first one period from now. Of the ticks that pass while its owner is
/// busy, one is kept.
class Ticker {
 public:
  explicit Ticker(Duration period) { Reset(period); }

  /// The period must be positive.
  void Reset(Duration period);

  /// Waits for the next tick. Returns false if it was cut short by `stop`.
  bool Wait(const std::stop_token& stop);

  /// For those who wait in another way, as on a queue or an event loop: when the next tick is
  /// due, and the call that takes it.
  Instant Due() const { return due_; }
  void Advance(Instant now = Clock::now());

 private:
  Duration period_;
  Instant due_;
};

/// A thread that calls `work` on every tick until it is destroyed.
std::jthread Every(std::string name, Duration period, std::function<void()> work);

}  // namespace marrowgate::base
