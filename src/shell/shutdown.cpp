/*
 * Turns SIGINT and SIGTERM into an orderly end of the process. The signals are blocked before
 * other threads start, so they stay pending until the waiting thread takes them. The first one
 * starts the drain on its own thread, while the caller waits for a second signal or the time
 * limit. Whichever side finishes first writes the closing messages and exits.
 */
#include "shell/shutdown.h"

#include <atomic>
#include <csignal>

#include "base/process.h"
#include "base/signals.h"
#include "base/thread.h"
#include "logger/logger.h"

namespace marrowgate::shell {
namespace {

constexpr std::chrono::seconds kShutdownLimit(120);

// The last lines get this long: what holds up the drain may be standard output itself.
constexpr std::chrono::seconds kLastWordsLimit(1);

bool WaitForSignalUntil(base::Instant deadline) {
  const sigset_t signals = base::ShutdownSignals();
  for (base::Duration left; (left = deadline - base::Clock::now()).count() > 0;) {
    // Durations count nanoseconds: 2'500'000'000 left gives 2 seconds and 500'000'000 nanoseconds.
    const timespec timeout{left.count() / 1'000'000'000, left.count() % 1'000'000'000};
    if (sigtimedwait(&signals, nullptr, &timeout) > 0) return true;
  }
  return false;
}

}  // namespace

void HoldSignals() {
  const sigset_t signals = base::ShutdownSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void WaitForShutdownSignal(const std::function<void()>& drain) {
  WaitForSignalUntil(base::Instant::max());

  const logger::Logger log = logger::Global();
  std::atomic_flag ending;
  const auto end = [&](std::initializer_list<std::string_view> messages) {
    // The first caller alone logs and exits, so a drain that ends just after the time limit adds
    // no second set of messages.
    if (ending.test_and_set()) return;
    for (const std::string_view message : messages) log.Info(message);
    base::Exit(0);
  };

  const std::jthread drainer = base::StartThread("shutdown", [&](auto) {
    log.Info("gracefully shutting down");
    log.Info("ctrl+c to force quit");
    drain();
    end({"completed processing remaining records", "shutting down."});
  });

  const bool forced = WaitForSignalUntil(base::Clock::now() + kShutdownLimit);
  // Logging may block, so it runs beside the sleep below and cannot hold up the exit.
  const std::jthread lastWords = base::StartThread("last-words", [&](auto) {
    forced ? end({"forced shutdown"}) : end({"shutdown timeout reached", "shutting down."});
  });
  std::this_thread::sleep_for(kLastWordsLimit);
  base::Exit(0);
}

}  // namespace marrowgate::shell
