/*
 * Runs named threads and periodic work that end promptly on a stop request. `Every` loops on
 * `Ticker::Wait`, which sleeps until the due time and then moves it on before the work runs.
 */
#include "base/thread.h"

#include <pthread.h>

#include <cassert>
#include <condition_variable>
#include <mutex>

namespace marrowgate::base {

std::jthread StartThread(std::string name, std::function<void(std::stop_token)> body) {
  return std::jthread([name = std::move(name), body = std::move(body)](std::stop_token stop) {
    // Linux allows 15 bytes and a NUL; a longer name would be refused altogether.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    body(std::move(stop));
  });
}

bool SleepUntil(const std::stop_token& stop, Instant deadline) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  // The predicate stays false, so a spurious wake-up cannot end the sleep; only the deadline or a
  // stop request does.
  std::condition_variable_any().wait_until(lock, stop, deadline, [] { return false; });
  return !stop.stop_requested();
}

bool SleepWithContext(const std::stop_token& stop, Duration duration) {
  return SleepUntil(stop, Clock::now() + duration);
}

void Ticker::Reset(Duration period) {
  assert(period > Duration::zero());
  period_ = period;
  due_ = Clock::now() + period;
}

bool Ticker::Wait(const std::stop_token& stop) {
  if (!SleepUntil(stop, due_)) return false;
  Advance();
  return true;
}

void Ticker::Advance(Instant now) {
  // With a 10 s period and 35 s of delay, 3 ticks are missed and the due time moves by 40 s, past
  // `now` again.
  const auto missed = now > due_ ? (now - due_) / period_ : 0;
  due_ += (missed + 1) * period_;
}

std::jthread Every(std::string name, Duration period, std::function<void()> work) {
  // A run that outlasts the period is followed at once by one more, not by one for every tick
  // missed.
  return StartThread(std::move(name), [ticker = Ticker(period),
                                       work = std::move(work)](std::stop_token stop) mutable {
    while (ticker.Wait(stop)) work();
  });
}

}  // namespace marrowgate::base
