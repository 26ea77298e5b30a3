#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/clock.h"

namespace marrowgate::snmp {

/// An engine's boot count and its seconds since the last boot, which together guard against
/// replayed messages (RFC 3414, 2.3 and 3.2).
class EngineClock {
 public:
  static constexpr int64_t kWindowSeconds = 150;

  EngineClock(uint32_t boots, uint32_t time, base::Instant now)
      : boots_(boots), time_(time), at_(now) {}

  uint32_t Boots() const { return boots_; }

  uint32_t Time(base::Instant now) const {
    const int64_t passed = std::chrono::duration_cast<std::chrono::seconds>(now - at_).count();
    return static_cast<uint32_t>(std::min<int64_t>(time_ + passed, kLimit));
  }

  /// For the clock of another engine: moves forward to what an authentic message says, and returns
  /// whether that message is recent.
  bool Follow(uint32_t boots, uint32_t time, base::Instant now) {
    if (std::pair(boots, time) > std::pair(boots_, time_)) *this = {boots, time, now};
    return boots == boots_ && boots != kLimit && time + kWindowSeconds >= Time(now);
  }

 private:
  static constexpr uint32_t kLimit = std::numeric_limits<int32_t>::max();

  uint32_t boots_;
  uint32_t time_;
  base::Instant at_;
};

}  // namespace marrowgate::snmp
