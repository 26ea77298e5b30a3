// Links: datastreams
// A source, a map and a sink against the same hand-overs through bare queues.

#include <array>
#include <thread>

#include "datastreams/pipeline.h"
#include "measure.h"

namespace {

using namespace marrowgate;
using Queue = base::Queue<int>;

constexpr int kElements = 20'000;

// Feeds `first` and drains `last`, one element at a time.
void Drive(Queue& first, Queue& last) {
  // Runs beside the pops below and is joined when Drive returns. Closing comes after the last
  // push, as it ends the readers further down.
  const std::jthread feeder([&] {
    for (int i = 0; i < kElements; ++i) first.Push(i);
    first.Close();
  });
  // Pops as many elements as were pushed, so it does not depend on last being closed.
  for (int i = 0; i < kElements; ++i) bench::Keep(last.Pop());
}

void Bare(size_t capacity) {
  std::array<Queue, 4> queues = {Queue(capacity), Queue(capacity), Queue(capacity),
                                 Queue(capacity)};
  std::vector<std::jthread> movers;
  for (size_t i = 1; i < queues.size(); ++i) {
    // The captures bind to the queues themselves, not to i, which goes on changing. Each mover
    // closes its target once its source runs dry, so the end travels from queue to queue. The
    // movers are joined before the queues are destroyed.
    movers.emplace_back([&from = queues[i - 1], &to = queues[i]] {
      while (const auto element = from.Pop()) to.Push(*element);
      to.Close();
    });
  }
  Drive(queues.front(), queues.back());
}

void Streamed(size_t capacity) {
  Queue first(capacity);
  Queue last(capacity);
  const auto size = static_cast<int64_t>(capacity);
  datastreams::Pipeline<int> pipeline({}, datastreams::FromChannel(first, size),
                                      datastreams::NewErrorQueue(1));
  pipeline.Start([&](const datastreams::DataStream<int>& in) {
    return in.Map<int>([](int n) { return n + 1; }, {.BufferSize = size})
        .Sink(datastreams::ToChannel(last));
  });
  Drive(first, last);
}

}  // namespace

int main() {
  for (const size_t capacity : {0, 1024}) {
    // One call already moves all 20,000 elements, so a round is a single call, and its cost
    // includes setting up the queues and threads.
    const double bare = bench::NanosPerCall(1, [&] { Bare(capacity); }) / kElements;
    const double streamed = bench::NanosPerCall(1, [&] { Streamed(capacity); }) / kElements;
    bench::Report("an element through four bare queues", bare);
    bench::Report("an element through source, map and sink", streamed);
    bench::ReportAtMost(fmt::format("stream / bare hand-overs, capacity {}", capacity),
                        streamed / bare, 2);
  }
}
