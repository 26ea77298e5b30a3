/*
 * Tests the writer with real queues: that each output receives the full set of records, and that
 * one full output stalls everything behind it. Shutdown follows the order the writer needs: close
 * the record queue, stop the pool, then close the outputs so that their readers end.
 */
#include "outputs/writer/writer.h"

#include <future>
#include <set>

#include <gtest/gtest.h>

#include "testkit/wait.h"

namespace marrowgate::writer {
namespace {

TEST(Writer, EveryOutputGetsEveryRecordBeforeItStops) {
  constexpr uint64_t kCount = 1000;
  jzdata::RecordQueue records(8);
  jzdata::OutputStreamManager outputs;
  const auto read = [&](bool isUtility) {
    // The capture is evaluated on the calling thread, so the queue is registered before the pool
    // is built even if the reader starts late. The shared name shows that each subscription has
    // its own queue.
    return std::async(std::launch::async, [queue = outputs.Subscribe("same name", 2, isUtility)] {
      std::multiset<uint64_t> numbers;
      while (auto record = queue->Pop()) {
        // A blank record counts as 0. Real numbers start at 1, so the two cannot be confused.
        numbers.insert(record->Fields.Take("n"_field).value_or(0U).AsUint().value());
      }
      return numbers;
    });
  };
  auto first = read(false);
  auto second = read(false);
  auto utility = read(true);

  const base::RunnerPtr pool = Build({}, records, outputs, {});
  pool->Run();
  std::multiset<uint64_t> sent;
  for (uint64_t n = 1; n <= kCount; ++n) {
    jzdata::Record record;
    record.Fields.Set("n"_field, *sent.insert(n));
    records.Push(std::move(record));
  }
  records.Close();
  // Returns once the workers have passed on all that was queued; only then may the outputs be
  // closed.
  pool->Stop();
  outputs.Close();

  EXPECT_EQ(first.get(), sent);
  EXPECT_EQ(second.get(), sent);
  EXPECT_EQ(utility.get().count(0), kCount);
}

TEST(Writer, AFullOutputHoldsUpTheOthersAndThenTheRecordQueue) {
  jzdata::RecordQueue records(8);
  jzdata::OutputStreamManager outputs;
  const auto stalled = outputs.Subscribe("stalled", 1);
  const auto after = outputs.Subscribe("after", 256);
  const base::RunnerPtr pool = Build({}, records, outputs, {});
  // Subscribed after the pool was built, so it must receive nothing.
  const auto late = outputs.Subscribe("late", 256);
  pool->Run();

  uint64_t sent = 0;
  const auto fill = [&] {
    while (records.TryPush(jzdata::Record())) ++sent;
  };
  fill();  // it ends, because the writer holds no more than a batch a worker
  EXPECT_TRUE(testkit::WaitFor([&] { return stalled->Size() == 1; }));
  // With the worker side blocked, this fills the record queue to its limit.
  fill();
  EXPECT_LE(after->Size(), stalled->Capacity());  // what got past it before it filled

  // Needs its own thread, because Stop waits for workers that are blocked on this full queue.
  auto drained = std::async(std::launch::async, [&] {
    uint64_t count = 0;
    while (stalled->Pop()) ++count;
    return count;
  });
  records.Close();
  pool->Stop();
  outputs.Close();
  EXPECT_EQ(drained.get(), sent);
  EXPECT_EQ(after->Size(), sent);
  EXPECT_EQ(late->Size(), 0u);
}

}  // namespace
}  // namespace marrowgate::writer
