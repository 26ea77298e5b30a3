/*
 * Runs operators and pipelines on the numbers from 0 up and checks what comes out, which errors
 * are reported and that chains end. The fixture feeds a queue into a source, whose tasks run on
 * the fixture's scope, while pipeline tests hand the source to a Pipeline. Lanes are mostly read
 * to their end on the test's own thread, so a lane that is read later needs a buffer, or its
 * writer would block the one being read. A chain that fails to end shows up as a test that hangs.
 */
#include "datastreams/data_stream.h"

#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "datastreams/pipeline.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::datastreams {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Stream = DataStream<int>;

// Returns only once the lane is closed and empty, so it also checks that the operator closes its
// output.
template <typename T>
std::vector<T> Drain(const Lane<T>& lane) {
  std::vector<T> all;
  while (auto element = lane->Pop()) all.push_back(std::move(*element));
  return all;
}

// The negated value tells a forwarded failure from an untouched input: 3 gives -3 with "boom", 2
// gives 2.
Outcome<int> FailOnOdd(int n) {
  if (n % 2 == 1) return {-n, Fail("boom")};
  return n;
}

class Streams : public testing::Test {
 protected:
  // Fills the queue before anything reads it, so the count must stay within its capacity of 1000.
  // It also closes the queue, so a test can call this once.
  Sourcer<int> Numbers(int count) {
    for (int i = 0; i < count; ++i) outside_.Push(i);
    outside_.Close();
    return FromChannel(outside_);
  }
  Stream Of(int count) { return Numbers(count)(scope_.GetContext(), errors_); }

  std::vector<std::string> Errors() {
    std::vector<std::string> messages;
    while (const auto error = errors_->TryPop()) messages.push_back(error->Message);
    return messages;
  }

  base::Queue<int> outside_{1000};
  ErrorQueue errors_ = NewErrorQueue(10);
  // Declared last and so destroyed first: its threads are joined while the queues they use still
  // exist.
  Scope scope_;
};

TEST_F(Streams, FanOutDealsInRotation) {
  // Lanes 1 and 2 hold their two elements each while lane 0 is read to its end. With a hand-off
  // the dealer would wait on lane 1 for ever.
  const Lanes<int> lanes = Of(7).FanOut({.Num = 3, .BufferSize = 3}).GetLanes();
  EXPECT_THAT(Drain(lanes.at(0)), ElementsAre(0, 3, 6));
  EXPECT_THAT(Drain(lanes.at(1)), ElementsAre(1, 4));
  EXPECT_THAT(Drain(lanes.at(2)), ElementsAre(2, 5));
}

TEST_F(Streams, FanInLosesNothingAndCarriesMoveOnlyElements) {
  const auto boxed = Of(500).FanOut({.Num = 4}).Map<std::unique_ptr<int>>([](int n) {
    return std::make_unique<int>(n);
  });
  std::vector<int> next = {0, 1, 2, 3};
  // Lanes interleave freely, but each keeps its order, so every remainder has its own expected
  // number: after 1 comes 5, then 9. With 125 elements a lane, remainder 0 ends at 4 * 125 = 500.
  for (const auto& n : Drain(boxed.Out())) EXPECT_EQ(std::exchange(next[*n % 4], *n + 4), *n);
  EXPECT_THAT(next, ElementsAre(500, 501, 502, 503));
}

TEST_F(Streams, AFailedResultIsForwardedUnlessSkipped) {
  // The buffer holds all three elements for b while a is drained. As b.Run starts only after that,
  // the MAP error comes first.
  const auto [a, b] = Of(3).Tee({.BufferSize = 3});
  EXPECT_THAT(Drain(a.Map<int>(FailOnOdd, {.SegmentName = "s"}).Out()), ElementsAre(0, -1, 2));
  EXPECT_THAT(Drain(b.Run(FailOnOdd, {.SkipError = true}).Out()), ElementsAre(0, 2));
  EXPECT_THAT(Errors(), ElementsAre("datastream MAP error (code: 2 segment: s, message: boom)",
                                    "datastream RUN error (code: 0 segment: , message: boom)"));
}

TEST_F(Streams, FilterDropsFailuresAndExpandSurvivesAnException) {
  const Stream kept = Of(5).Filter([](int n) -> Outcome<bool> {
    // The failure outweighs the true beside it, so 1 is dropped. 4 is dropped without an error,
    // which leaves 0, 2 and 3.
    if (n == 1) return {true, Fail("boom")};
    return n != 4;
  });
  const Stream expanded = kept.Expand<int>([](int n) {
    if (n == 2) throw std::runtime_error("thrown");
    // 0 gives an empty list and 3 gives three elements. The exception for 2 costs only that
    // element, and the task reads on.
    return std::vector(n, n);
  });
  EXPECT_THAT(Drain(expanded.Out()), ElementsAre(3, 3, 3));
  EXPECT_THAT(Errors(),
              ElementsAre("datastream FILTER error (code: 1 segment: , message: boom)",
                          "datastream EXPAND error (code: 4 segment: , message: thrown)"));
}

TEST_F(Streams, AnOperatorOfAnotherComponentCanReportAnErrorUnchanged) {
  const Stream numbers = Of(4);
  const Stream sums = numbers.PerLane<int>({}, [numbers](auto& in, auto& out) {
    int sum = 0;
    while (const auto n = in.Pop()) sum += *n;
    // The sum is 0+1+2+3 = 6, so 7 is passed to get a failure. It is reported before the push, and
    // is therefore queued by the time the lane is drained.
    numbers.Report([&] { return FailOnOdd(sum + 1).Status; });
    out.Push(sum);
  });
  EXPECT_THAT(Drain(sums.Out()), ElementsAre(6));
  EXPECT_THAT(Errors(), ElementsAre("boom"));
}

TEST_F(Streams, TeeServesWhicheverOutputIsReadFirst) {
  const auto [a, b] = Of(200).Tee();
  for (int i = 0; i < 200; ++i) {
    // Both outputs are hand-offs read by one thread, so a fixed order of sending would hang here.
    // Out can be called repeatedly because a single lane is returned as it is, without a merge.
    EXPECT_EQ((i % 3 ? b : a).Out()->Pop(), i);
    EXPECT_EQ((i % 3 ? a : b).Out()->Pop(), i);
  }
  EXPECT_THAT(Drain(a.Out()), IsEmpty());
  EXPECT_THAT(Drain(b.Out()), IsEmpty());
}

TEST_F(Streams, BroadcastListenAndTake) {
  // Each lane has room for all four elements, so lanes not read yet do not hold up the first. The
  // task behind Listen(0) stays blocked on 2 after Take has ended, until the scope cancels it.
  const Stream all = Of(4).Broadcast({.Num = 3, .BufferSize = 4});
  EXPECT_THAT(Drain(all.Listen(0).Take({.Num = 2}).Out()), ElementsAre(0, 1));
  EXPECT_THAT(Drain(all.Listen(1).Take({.Num = 9}).Out()), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(Drain(all.Listen(2).FanOut({.Num = -1}).Out()), ElementsAre(0, 1, 2, 3));
  // Without lanes, Out still gives a lane, closed at once, so draining it ends.
  EXPECT_THAT(Drain(all.Listen(3).Out()), IsEmpty());
  EXPECT_THAT(Drain(all.Listen(-1).FanOut({.Num = 2}).Out()), IsEmpty());
}

TEST_F(Streams, ASinkReportsItsFailureAndLeavesItsQueueOpen) {
  base::Queue<int> target(9);
  Pipeline<int> pipeline({}, Numbers(3), errors_);
  pipeline.Start([&](const Stream& in) {
    return in.FanOut({.Num = 2}).Sink([&](const Context& context, const Stream& stream) {
      // The failure is added only after ToChannel has succeeded, so a reported "late" means the
      // writing was done.
      return ToChannel(target)(context, stream).and_then([]() -> Result<> { return Fail("late"); });
    });
  });
  pipeline.Wait();
  EXPECT_EQ(target.Size(), 3);
  EXPECT_FALSE(target.Closed());
  EXPECT_THAT(Errors(), ElementsAre("datastream SINK error (code: 3 segment: , message: late)"));
}

TEST_F(Streams, CancellingEndsAChainOnAnIdleOpenQueue) {
  for (const bool byParent : {false, true}) {
    std::stop_source parent;
    // Nothing is pushed to the queue and it stays open, so only a cancellation can end this chain.
    Pipeline<int> pipeline(parent.get_token(), FromChannel(outside_), NewErrorQueue(0));
    pipeline.Start([](const Stream& in) {
      return in.FanOut({.Num = 3}).Filter([](int) { return true; }).OrDone().Tee().first.FanIn();
    });
    // The cast gives both branches the type void, as request_stop returns a bool.
    byParent ? void(parent.request_stop()) : pipeline.Close();
    pipeline.Wait();
    pipeline.Wait();
    pipeline.Close();
    EXPECT_TRUE(pipeline.Out()->Drained());
    EXPECT_TRUE(pipeline.Errors()->Drained());
  }
}

// Elements are under way in every lane, and errors wait for room, when the chain is ended.
TEST_F(Streams, ABusyChainEndsWhateverTheOrderOfClosingAndWaiting) {
  enum class Order {
    CloseThenWait,
    CancelParentThenWait,
    CloseTwiceAndWaitTwice,
    EndInputAndClose
  };
  for (const Order order : {Order::CloseThenWait, Order::CancelParentThenWait,
                            Order::CloseTwiceAndWaitTwice, Order::EndInputAndClose}) {
    base::Queue<int> outside(4);
    std::stop_source parent;
    Pipeline<int> pipeline(parent.get_token(), FromChannel(outside), NewErrorQueue(1));
    pipeline.Start([](const Stream& in) {
      return in.FanOut({.Num = 3, .BufferSize = 2})
          .Filter([](int) { return true; })
          .Map<int>(FailOnOdd)
          .OrDone()
          .FanIn();
    });
    // Feeds without end until the queue is closed or the thread is asked to stop.
    const std::jthread feeder([&](const std::stop_token& stop) {
      for (int i = 0; outside.Push(i, {stop}); ++i) {
      }
    });
    const Lane<int> out = pipeline.Out();
    // The rotation starts lanes 0 and 2 with even numbers, so two elements arrive even if unread
    // errors already block lane 1.
    ASSERT_TRUE(out->Pop() && out->Pop());
    // Takes no stop token: its join at the end of the round returns only if the pipeline has
    // closed its error queue.
    const std::jthread reader([errors = pipeline.Errors()] {
      while (errors->Pop()) {
      }
    });
    switch (order) {
      case Order::CloseThenWait: pipeline.Close(), pipeline.Wait(); break;
      case Order::CancelParentThenWait: parent.request_stop(), pipeline.Wait(); break;
      case Order::CloseTwiceAndWaitTwice:
        pipeline.Close(), pipeline.Close(), pipeline.Wait(), pipeline.Wait();
        break;
      case Order::EndInputAndClose: outside.Close(), pipeline.Close(), pipeline.Wait(); break;
    }
    // Elements may be left in the lane, so each failed check discards one and asks again.
    EXPECT_TRUE(testkit::WaitFor([&] { return out->Drained() || (out->TryPop(), false); }));
    EXPECT_TRUE(pipeline.Errors()->Closed());
    outside.Close();
  }
}

TEST_F(Streams, ABlockedErrorSendEndsWithTheQueueOrThePipeline) {
  {
    const Pipeline<int> pipeline({}, Numbers(4), NewErrorQueue(0));
    const Lane<int> out = pipeline.Map(FailOnOdd).Out();
    EXPECT_EQ(out->Pop(), 0);
    // Nobody reads the errors, so the report for 1 is stuck. Wait has to free it without
    // cancelling the chain, as -1, 2 and -3 must still arrive.
    pipeline.Wait();
    EXPECT_THAT(Drain(out), ElementsAre(-1, 2, -3));
  }
  base::Queue<int> odd(1);
  odd.Push(1);
  std::atomic<bool> failed = false;
  Pipeline<int> abandoned({}, FromChannel(odd), NewErrorQueue(0));
  // The flag is set just before the failure is returned. The queue stays open and the error
  // unread, so destroying the pipeline must end the task.
  abandoned.Map([&](int n) { return failed = true, FailOnOdd(n); });
  ASSERT_TRUE(testkit::WaitFor([&] { return failed.load(); }));
}

TEST_F(Streams, EveryCopyGetsEveryElement) {
  const Pipeline<int> pipeline({}, Numbers(3), errors_);
  Pipelines<int> copies = pipeline.Copy(2);
  EXPECT_EQ(testkit::ErrorOf(copies.Get(2)),
            "pipelines: index out of range [2] with pipelines length 2");
  // An empty slot takes index 2: Get(2), an error above, now succeeds with a null pointer, and the
  // calls on all copies must pass over it.
  copies.Add(std::nullopt);
  copies.Process([](int n) { return n * 10; }).Start(std::identity());
  EXPECT_THAT(Drain(testkit::Must(copies.Get(0))->Out()), ElementsAre(0, 10, 20));
  Pipeline<int> chained({}, testkit::Must(copies.Get(1))->ToSource(), errors_);
  EXPECT_THAT(Drain(chained.Out()), IsEmpty()) << "it is not started yet";
  EXPECT_THAT(Drain(chained.Start(std::identity()).Out()), ElementsAre(0, 10, 20));
  EXPECT_EQ(testkit::Must(copies.Get(2)), nullptr);
  copies.Wait();
  EXPECT_FALSE(errors_->Closed());
}

TEST_F(Streams, ClosingTheParentEndsCopiesThatOneOfThemHeldBack) {
  const Pipeline<int> pipeline({}, Numbers(500), errors_);
  Pipelines<int> copies = pipeline.Broadcast(2, [](const Stream& in) { return in.OrDone(); });
  // A broadcast keeps the pace of its slowest lane, so a copy that no longer reads also holds back
  // the other. Closing the parent must end both, or Wait hangs.
  testkit::Must(copies.Get(0))->Close();
  pipeline.Close();
  copies.Wait();
  EXPECT_TRUE(testkit::Must(copies.Get(1))->Out()->Drained());
}

}  // namespace
}  // namespace marrowgate::datastreams
