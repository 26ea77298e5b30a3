/*
 * Exercises the queue through its contract: what closing refuses and what it keeps, what a batch
 * is left with when places run out, and that order and elements survive growth, cancellation and
 * contention. Most waits carry a deadline or a stop token. Where a second thread is involved, its
 * result comes back through a future or through counters read after the threads are joined.
 */
#include "base/queue.h"

#include <atomic>
#include <future>
#include <memory>
#include <numeric>
#include <thread>

#include <gmock/gmock.h>

#include "testkit/wait.h"

namespace marrowgate::base {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(Queue, ClosingRefusesNewElementsButKeepsOldOnes) {
  Queue<std::unique_ptr<int>> queue(2);
  ASSERT_TRUE(queue.Push(std::make_unique<int>(7)));
  queue.Close();
  // A second `Close` must change nothing.
  queue.Close();
  EXPECT_FALSE(queue.Push(std::make_unique<int>(8)));
  EXPECT_FALSE(queue.Drained());
  EXPECT_EQ(**queue.Pop(), 7);
  EXPECT_FALSE(queue.Pop());
  EXPECT_TRUE(queue.Drained());
}

TEST(Queue, ABatchKeepsWhatDidNotFit) {
  Queue<int> queue(2);
  std::vector batch = {1, 2, 3, 4};
  EXPECT_FALSE(queue.TryPushBatch(batch));
  // What went in has been taken off the front of the vector, so the caller can offer the same
  // vector again later.
  EXPECT_THAT(batch, ElementsAre(3, 4));

  int wakes = 0;
  // The queue is full with 1 and 2, so the callback has to wait. It runs once for one
  // registration, although the later pops free several places.
  queue.OnceWritable([&] { ++wakes; });
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(queue.Pop(), 1);
  // The pop freed one place, so 3 goes in and 4 is still in the vector when the deadline passes.
  EXPECT_FALSE(queue.PushBatch(batch, Clock::now() + 1ms));
  EXPECT_THAT(batch, ElementsAre(4));
  // `PopBatch` replaces what the vector held: the 4 left over is gone, not kept in front of 2 and
  // 3.
  EXPECT_TRUE(queue.PopBatch(batch, 10));
  EXPECT_THAT(batch, ElementsAre(2, 3));
  EXPECT_EQ(wakes, 1);
}

TEST(Queue, WithoutCapacityAnElementPassesOnlyToAWaitingReader) {
  Queue<int> queue(0);
  EXPECT_FALSE(queue.TryPush(1));
  EXPECT_FALSE(queue.Pop(Clock::now() + 1ms));
  EXPECT_FALSE(queue.Push(2, Clock::now() + 1ms));
  auto reader = std::async(std::launch::async, [&] { return queue.Pop(); });
  // `TryPush` fails until the other thread has reached its `Pop`, hence the retries. That the
  // reader then gets 3 shows that the refused 1 and 2 left nothing behind.
  EXPECT_TRUE(testkit::WaitFor([&] { return queue.TryPush(3); }));
  EXPECT_EQ(reader.get(), 3);
}

TEST(Queue, KeepsTheOrderWhileItsStorageWrapsAroundAndGrows) {
  Queue<std::unique_ptr<int>> queue(5000);
  int pushed = 0;
  int popped = 0;
  const auto push = [&](int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(queue.TryPush(std::make_unique<int>(pushed++)));
  };
  const auto pop = [&](int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(**queue.TryPop(), popped++);
  };
  // Each round leaves the start further along, so that growing finds it wrapped around.
  for (const int count : {10, 13, 30, 70, 200, 3000, 40}) {
    push(count);
    // Three elements stay behind in each round, so 21 are left for the final pop after seven
    // rounds.
    pop(count - 3);
  }
  pop(pushed - popped);
  EXPECT_EQ(queue.Size(), 0U);
  push(20);  // after a burst that gave its memory back
  pop(20);
  EXPECT_FALSE(queue.TryPop());
}

TEST(Queue, CancellingOrClosingWakesBothSides) {
  for (const bool close : {false, true}) {
    Queue<int> empty(1);
    Queue<int> full(1);
    full.Push(1);
    std::stop_source stop;
    auto reader = std::async(std::launch::async, [&] { return empty.Pop(stop.get_token()); });
    auto writer = std::async(std::launch::async, [&] { return full.Push(2, stop.get_token()); });
    // A writer still waiting after 10 ms shows that the full queue really blocks it, so its later
    // false comes from the wake-up.
    ASSERT_EQ(writer.wait_for(10ms), std::future_status::timeout);
    if (close) {
      empty.Close();
      full.Close();
    } else {
      stop.request_stop();
    }
    EXPECT_FALSE(reader.get());
    EXPECT_FALSE(writer.get());
  }
}

TEST(Queue, ManyThreadsLoseAndRepeatNothing) {
  constexpr int kWriters = 4;
  constexpr int kEach = 2000;
  for (const size_t capacity : {0, 1, 64}) {
    Queue<int> queue(capacity);
    std::vector<std::atomic<int>> seen(kWriters * kEach);
    std::vector<std::jthread> readers;
    for (int i = 0; i < 3; ++i) {
      // The first reader keeps giving up, which must not strand an element meant for it.
      readers.emplace_back([&, i](std::stop_token stop) {
        for (std::vector<int> batch; !queue.Drained();) {
          // The result is ignored, so a call that gave up must leave the batch empty; otherwise
          // the loop below would count the previous numbers again. The three readers take up to 1,
          // 9 and 17 elements at a time.
          queue.PopBatch(batch, 1 + i * 8, i == 0 ? Patience(Clock::now() + 20us) : Patience(stop));
          for (const int number : batch) ++seen[number];
        }
      });
    }
    std::vector<std::jthread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        // Writer 1 pushes 2000 to 3999 in tens, and so on, so every number is pushed once and can
        // serve as an index into `seen`.
        for (int first = i * kEach; first < (i + 1) * kEach; first += 10) {
          std::vector<int> batch(10);
          std::iota(batch.begin(), batch.end(), first);
          EXPECT_TRUE(queue.PushBatch(batch));
        }
      });
    }
    // The order matters: clearing joins the writers before `Close` starts to refuse elements. The
    // readers loop until the queue is drained, so the stop request that comes with their
    // destruction does not end them early.
    writers.clear();
    queue.Close();
    readers.clear();
    EXPECT_EQ(std::ranges::count_if(seen, [](auto& n) { return n == 1; }), kWriters * kEach);
  }
}

}  // namespace
}  // namespace marrowgate::base
