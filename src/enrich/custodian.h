#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "logger/logger.h"

namespace marrowgate::enrich {

struct CustodianOptions {
  int64_t TTL = 7200;         ///< seconds that an entry lives after its last store
  int64_t PassDelay = 30000;  ///< milliseconds between two expiry passes
};

/// Whole seconds of the monotonic clock, in which entries expire.
int64_t ExpiryClock();

/// The thread that makes a cache's expiry passes, each a call of `pass` with the `ExpiryClock`.
std::jthread StartCustodian(logger::Logger log, int64_t passDelay,
                            std::function<void(int64_t now)> pass);

}  // namespace marrowgate::enrich
