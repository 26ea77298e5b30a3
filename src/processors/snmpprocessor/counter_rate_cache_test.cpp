/*
 * Drives CounterRateCache with made-up times, so no test waits for a clock. The tests cover the
 * arithmetic and its edge cases, the forgetting of idle rows, and several threads sharing rows
 * while sweeps run.
 */
#include "processors/snmpprocessor/counter_rate_cache.h"

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace marrowgate::snmpprocessor {
namespace {

TEST(CounterRateCache, EachSampleIsMeasuredAgainstTheOneBefore) {
  const struct {
    int64_t Time;
    uint64_t Octets;
    double Capacity, Percent;
  } samples[] = {
      {0, 1000, 16000, 0},                                // the first
      {1000, 2000, 16000, 50}, {2000, 9000, 16000, 100},  // capped
      {3000, 500, 16000, 0},                              // wrapped, and the new base
      {3500, 9999, 0, 0},                                 // without a capacity, and not stored
      {4000, 1000, 16000, 25}, {4000, 2000, 16000, 0},    // no time has passed
  };
  // The steps share one cache, so their order matters. The sample at 3500 is dropped, so the one
  // at 4000 is measured against 500 octets at 3000: 500 octets in a second, times 8 over 16000, is
  // 25 percent.
  CounterRateCache cache;
  for (const auto& [time, octets, capacity, percent] : samples) {
    EXPECT_EQ(cache.Utilization(time, {"row", CounterKey::In}, octets, 8, capacity), percent)
        << time;
  }
  EXPECT_EQ(cache.Rate(5000, {"row", CounterKey::Out}, 3000), 0);
}

TEST(CounterRateCache, RowsThatAreNoLongerPolledAreForgotten) {
  constexpr int64_t kDay = 24 * 3600 * 1000;
  constexpr size_t kRowsADay = 5000;
  CounterRateCache cache;
  for (int64_t day = 0; day < 6; ++day) {
    for (size_t row = 0; row < kRowsADay; ++row) {
      cache.Rate(day * kDay, {fmt::format("{}.{}", day, row), CounterKey::In}, 0);
    }
    EXPECT_EQ(cache.Rate(day * kDay, {"daily", CounterKey::Out}, day * kDay), day == 0 ? 0 : 1000);
  }
  // On the last day the rows of the day before are 24 hours old, within the 25 of kRetention,
  // while older ones are gone. That leaves two days of rows and the "daily" one.
  EXPECT_EQ(cache.Size(), 2 * kRowsADay + 1);
}

TEST(CounterRateCache, WorkersThatShareRowsKeepEachCounterApart) {
  constexpr int kRows = 300;
  constexpr int kPolls = 40;
  constexpr int64_t kTwoHours = 2 * 3600 * 1000;  // so that every poll also sweeps
  constexpr int kWorkers = 4;
  CounterRateCache cache;
  std::atomic<int> wrong = 0;
  std::barrier polled(kWorkers);
  {
    // Two workers take the two counters of each row of a table, at once.
    std::vector<std::jthread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
      workers.emplace_back([&, worker] {
        const auto direction = static_cast<CounterKey::Direction>(worker % 2);
        // The barrier holds all workers at the same poll, so that they meet at the shards due for
        // a sweep.
        for (int poll = 0; poll < kPolls; ++poll, polled.arrive_and_wait()) {
          const int64_t time = poll * kTwoHours;
          for (int row = 0; row < kRows; ++row) {
            // Workers 0 and 1 share one table and 2 and 3 another, each pair split by direction,
            // hence 2 * kRows rows in the end.
            const std::string entity = fmt::format("{}.{}", worker / 2, row);
            const auto octets = static_cast<uint64_t>(time * row);
            const double expected = poll == 0 ? 0 : row * 1000.0;
            if (cache.Rate(time, {entity, direction}, octets) != expected) ++wrong;
          }
        }
      });
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(cache.Size(), 2 * kRows);
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
