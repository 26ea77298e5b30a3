#pragma once

#include <chrono>
#include <cstdint>

namespace marrowgate::base {

using Duration = std::chrono::nanoseconds;

/// Deadlines and intervals run on the monotonic clock.
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

/// Time stamps come from the wall clock.
using Time = std::chrono::sys_time<Duration>;

inline Time Now() { return std::chrono::system_clock::now(); }

inline int64_t UnixMillis(Time time) {
  return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

/// `count` units from a setting or a file, capped at a century either way so that adding the
/// result to a clock cannot overflow.
constexpr Duration Span(__int128 count, Duration unit) {
  constexpr int64_t kLimit = Duration(std::chrono::years(100)).count();
  const __int128 nanos = count * unit.count();
  return Duration(nanos > kLimit ? kLimit : nanos < -kLimit ? -kLimit : int64_t(nanos));
}

constexpr Duration Millis(__int128 count) { return Span(count, std::chrono::milliseconds(1)); }
constexpr Duration Seconds(__int128 count) { return Span(count, std::chrono::seconds(1)); }
constexpr Duration Minutes(__int128 count) { return Span(count, std::chrono::minutes(1)); }

}  // namespace marrowgate::base
