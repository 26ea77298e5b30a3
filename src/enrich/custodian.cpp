/*
 * Supplies the clock in whole seconds that entries expire by, and a thread that calls a cache's
 * expiry pass at intervals.
 */
#include "enrich/custodian.h"

#include <algorithm>

#include "base/thread.h"

namespace marrowgate::enrich {

int64_t ExpiryClock() {
  return std::chrono::floor<std::chrono::seconds>(base::Clock::now().time_since_epoch()).count();
}

std::jthread StartCustodian(logger::Logger log, int64_t passDelay,
                            std::function<void(int64_t now)> pass) {
  constexpr int64_t kShortestDelay = 10;  // or the passes would occupy a core
  const base::Duration pause = base::Millis(std::max(passDelay, kShortestDelay));
  log.Info("expiration checker is running");
  return base::StartThread("custodian", [=](const std::stop_token& stop) {
    // The pause comes first, so no pass runs at the start; a stop request ends the sleep and with
    // it the loop.
    while (base::SleepWithContext(stop, pause)) {
      log.Debug("expiration check started");
      pass(ExpiryClock());
      log.Debug("expiration check finished");
    }
  });
}

}  // namespace marrowgate::enrich
