#pragma once

#include "datastreams/data_stream.h"

// The sources and the sink. An outside queue stays its caller's, who closes it and keeps it alive
// for as long as the chain's `Scope` or `Pipeline`.
namespace marrowgate::datastreams {

namespace detail {
template <typename T>
DataStream<T> StartSource(const Context& context, const ErrorQueue& errors, auto queue,
                          int64_t capacity) {
  const Lanes<T> lanes = MakeLanes<T>(1, capacity);
  context.Start([context, queue, lane = lanes.front()] {
    Forward(*queue, context.UntilCancelled(), *lane, context.UntilCancelled());
    lane->Close();
  });
  return {context, lanes, errors};
}
}  // namespace detail

/// Ends when `queue` does, or on cancellation, which leaves the rest in `queue`.
template <typename T>
Sourcer<T> FromChannel(base::Queue<T>& queue, int64_t bufferSize = 0) {
  return [&queue, bufferSize](const Context& context, const ErrorQueue& errors) {
    return detail::StartSource<T>(context, errors, &queue, bufferSize);
  };
}

/// Feeds one chain from all the lanes of another, through a buffer.
template <typename T>
Sourcer<T> FromDataStream(DataStream<T> stream) {
  return [stream = std::move(stream)](const Context& context, const ErrorQueue& errors) {
    constexpr int64_t kBufferSize = 128;
    return detail::StartSource<T>(context, errors, stream.Out(), kBufferSize);
  };
}

/// Never fails, and leaves `queue` open.
template <typename T>
Sinker<T> ToChannel(base::Queue<T>& queue) {
  return [&queue](const Context& context, const DataStream<T>& stream) -> Result<> {
    Forward(*stream.Out(), context.UntilCancelled(), queue, context.UntilCancelled());
    return {};
  };
}

}  // namespace marrowgate::datastreams
