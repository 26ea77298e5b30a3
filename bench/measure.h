#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <latch>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/core.h>

/// Speeds are stated as ratios between two things measured in the same run, on the same machine.
namespace marrowgate::bench {

/// Keeps the compiler from discarding the work that made `value`.
template <typename T>
void Keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

/// The CPU time so far, by default of all threads of this process.
inline double CpuNanos(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

inline constexpr int kRounds = 7;

/// The CPU nanoseconds of one call of `work`, in the best of several rounds of `calls` calls.
template <typename Work>
double NanosPerCall(size_t calls, Work&& work) {
  double best = std::numeric_limits<double>::max();
  for (int round = 0; round < kRounds; ++round) {
    const double start = CpuNanos();
    for (size_t i = 0; i < calls; ++i) work();
    best = std::min(best, (CpuNanos() - start) / static_cast<double>(calls));
  }
  return best;
}

/// How many times the work of one thread `threads` threads get done in the same wall time.
/// Every thread calls `work(threadIndex)` once a round.
template <typename Work>
double Scaling(int threads, Work&& work) {
  const auto seconds = [&](int count) {
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < kRounds; ++round) {
      std::latch ready(count + 1);
      std::vector<std::jthread> pool;
      for (int i = 0; i < count; ++i) {
        pool.emplace_back([&, i] {
          ready.arrive_and_wait();
          work(i);
        });
      }
      const auto start = std::chrono::steady_clock::now();  // the workers may preempt this thread
      ready.count_down();
      pool.clear();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    return best;
  };
  return threads * seconds(1) / seconds(threads);
}

inline void Report(std::string_view what, double figure, std::string_view unit = "ns") {
  fmt::print("  {:<58} {:>10.1f} {}\n", what, figure, unit);
}

inline void ReportAtMost(std::string_view what, double ratio, double goal) {
  fmt::print("{:<60} {:>10.2f}    goal: at most {}{}\n", what, ratio, goal,
             ratio <= goal ? "" : "  MISSED");
}

inline void ReportAtLeast(std::string_view what, double ratio, double goal) {
  fmt::print("{:<60} {:>10.2f}    goal: at least {}{}\n", what, ratio, goal,
             ratio >= goal ? "" : "  MISSED");
}

}  // namespace marrowgate::bench
