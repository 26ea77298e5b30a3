/*
 * Polls a condition every 5 ms against a monotonic deadline, testing it before the time, so even a
 * zero limit gets one try.
 */
#include "testkit/wait.h"

#include <thread>

#include "base/clock.h"

namespace marrowgate::testkit {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const base::Instant deadline = base::Clock::now() + limit;
  while (!condition()) {
    if (base::Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace marrowgate::testkit
