#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datastreams/context.h"
#include "datastreams/error.h"
#include "datastreams/lanes.h"

/// Typed elements through chains of concurrent operators. Every operator starts its tasks and
/// returns at once; they run until their input ends or the chain is cancelled.
namespace marrowgate::datastreams {

struct Params {
  int64_t Num = 0;         ///< lanes of `FanOut` and `Broadcast`, elements a lane of `Take`
  int64_t BufferSize = 0;  ///< capacity of each new lane; below 1 a hand-off
  bool SkipError = false;  ///< drop the result of an element that failed
  std::string SegmentName;
  int64_t ShardCount = 0;  ///< for keyed streams
};

/// What an operator keeps between elements, and must close when it ends.
template <typename T>
concept Closeable = requires(T& held) {
  held.Close();
};

/// What an operator's function gives: a value, which a failure may accompany.
template <typename T>
struct Outcome {
  Outcome(T value) : Value(std::move(value)) {}
  Outcome(T value, Failure failure) : Value(std::move(value)), Status(std::move(failure)) {}
  Outcome(Failure failure) : Outcome(T{}, std::move(failure)) {}

  T Value;
  Result<> Status;
};

// One function serves all lanes at once. What it throws is reported like a failure.
template <typename T, typename U>
using TransformFunc = std::function<Outcome<U>(T)>;
template <typename T>
using ProcessFunc = TransformFunc<T, T>;
template <typename T, typename U>
using ExpandFunc = TransformFunc<T, std::vector<U>>;
template <typename T>
using FilterFunc = std::function<Outcome<bool>(const T&)>;

template <typename T>
class DataStream;

/// The two ends of a chain. A source returns at once; a sink returns when it has done reading.
template <typename T>
using Sourcer = std::function<DataStream<T>(const Context&, const ErrorQueue&)>;
template <typename T>
using Sinker = std::function<Result<>(const Context&, const DataStream<T>&)>;

/// Parallel lanes of elements. An immutable handle: copies share the lanes and compete for their
/// elements.
template <typename T>
class DataStream {
 public:
  DataStream(Context context, Lanes<T> lanes, ErrorQueue errors,
             std::shared_ptr<WaitGroup> tasks = nullptr)
      : context_(std::move(context)),
        lanes_(std::move(lanes)),
        errors_(std::move(errors)),
        tasks_(std::move(tasks)) {}

  const Context& GetContext() const { return context_; }
  const Lanes<T>& GetLanes() const { return lanes_; }

  /// The same stream, whose further operators count their tasks on `tasks`.
  DataStream WithWaitGroup(std::shared_ptr<WaitGroup> tasks) const {
    return {context_, lanes_, errors_, std::move(tasks)};
  }

  /// One lane with every element. Several lanes are merged anew on each call.
  Lane<T> Out() const { return FanIn().lanes_.front(); }

  DataStream Run(ProcessFunc<T> process, const Params& params = {}) const {
    return Transform<T>(ErrorCode::Run, std::move(process), params);
  }

  template <typename U>
  DataStream<U> Map(TransformFunc<T, U> transform, const Params& params = {}) const {
    return Transform<U>(ErrorCode::Map, std::move(transform), params);
  }

  template <typename U>
  DataStream<U> Expand(ExpandFunc<T, U> expand, const Params& params = {}) const {
    return PerLane<U>(params, [*this, expand, params](auto& in, auto& out) {
      while (auto element = Receive(in, UntilCancelled())) {
        auto list = Apply(ErrorCode::Expand, params, expand, std::move(*element));
        if (!list) continue;
        for (auto&& item : *list)
          if (!Send<U>(out, std::move(item), UntilCancelled())) return;
      }
    });
  }

  /// An element that fails is always dropped.
  DataStream Filter(FilterFunc<T> keep, Params params = {}) const {
    params.SkipError = true;
    return PerLane<T>(params, [*this, keep, params](auto& in, auto& out) {
      while (auto element = Receive(in, UntilDestroyed())) {
        if (!Apply(ErrorCode::Filter, params, keep, *element).value_or(false)) continue;
        if (!Send(out, std::move(*element), UntilCancelled())) return;
      }
    });
  }

  /// Deals the first lane over `Num` lanes (at least one) in strict rotation.
  DataStream FanOut(const Params& params = {}) const {
    return Spread(std::max<int64_t>(params.Num, 1), params,
                  [*this, turn = size_t{0}](const Lanes<T>& lanes, T element) mutable {
                    return Send(*lanes[turn++ % lanes.size()], std::move(element),
                                UntilCancelled());
                  });
  }

  /// Copies the first lane to `Num` lanes, at the pace of the slowest.
  DataStream Broadcast(const Params& params = {}) const {
    return Spread(params.Num, params, [*this](const Lanes<T>& lanes, const T& element) {
      return Send(lanes, element, UntilCancelled());
    });
  }

  DataStream FanIn(const Params& params = {}) const {
    return lanes_.size() == 1 ? *this : Merge(lanes_, params);
  }

  /// One lane alone, or no lanes if there is none of that index.
  DataStream Listen(int64_t index, const Params& params = {}) const {
    if (index < 0 || index >= std::ssize(lanes_)) return Next<T>(0, params);
    return Merge({lanes_[index]}, params);
  }

  /// Two streams with every element, in lock-step. Either may be read first.
  std::pair<DataStream, DataStream> Tee(const Params& params = {}) const {
    std::pair both(Next<T>(lanes_.size(), params), Next<T>(lanes_.size(), params));
    for (size_t i = 0; i < lanes_.size(); ++i) {
      StartTask([*this, in = lanes_[i], a = both.first.lanes_[i], b = both.second.lanes_[i]] {
        while (auto element = Receive(*in, UntilCancelled()))
          if (!SendToBoth(*a, *b, std::move(*element), UntilCancelled())) break;
        b->Close();
        a->Close();
      });
    }
    return both;
  }

  /// The first `Num` elements of each lane. The rest stays unread.
  DataStream Take(const Params& params = {}) const {
    return PerLane<T>(params, [*this, count = params.Num](auto& in, auto& out) {
      for (int64_t i = 0; i < count; ++i) {
        auto element = Receive(in, UntilCancelled());
        if (!element || !Send(out, std::move(*element), UntilCancelled())) return;
      }
    });
  }

  /// Ends with the context, even if its input never does.
  DataStream OrDone(const Params& params = {}) const {
    return PerLane<T>(params, [*this](auto& in, auto& out) {
      Forward(in, UntilCancelled(), out, UntilCancelled());
    });
  }

  /// Runs `sinker` over this stream in a task of its own.
  DataStream Sink(Sinker<T> sinker, const Params& params = {}) const {
    StartTask([*this, sinker, params] {
      Report(ErrorCode::Sink, params, [&] { return sinker(context_, *this); });
    });
    return *this;
  }

  // What operators are made of, here and in other components.

  /// A stream of the same chain with `count` new lanes, which the caller writes and closes.
  template <typename U>
  DataStream<U> Next(int64_t count, const Params& params) const {
    return {context_, MakeLanes<U>(count, params.BufferSize), errors_, tasks_};
  }

  void StartTask(std::function<void()> task) const {
    if (tasks_) tasks_->Add();
    context_.Start([tasks = tasks_, task = std::move(task)] {
      task();
      if (tasks) tasks->Done();
    });
  }

  /// For each lane a new lane, and a task that calls `pump(in, out)` and then closes `out`.
  template <typename U, typename Pump>
  DataStream<U> PerLane(const Params& params, Pump pump) const {
    DataStream<U> next = Next<U>(lanes_.size(), params);
    const auto shared = std::make_shared<const Pump>(std::move(pump));
    for (size_t i = 0; i < lanes_.size(); ++i) {
      StartTask([shared, in = lanes_[i], out = next.GetLanes()[i]] {
        (*shared)(*in, *out);
        out->Close();
      });
    }
    return next;
  }

  /// Calls a caller's code, and reports the failure that it returns or throws.
  void Report(ErrorCode code, const Params& params, std::invocable auto work) const {
    if (const Result<> status = Attempt(work); !status)
      errors_->Push(Error(code, params.SegmentName, status.error()), UntilDestroyed());
  }

  /// The same, but the failure keeps its own text.
  void Report(std::invocable auto work) const {
    if (const Result<> status = Attempt(work); !status)
      errors_->Push(Error(status.error()), UntilDestroyed());
  }

 private:
  static Result<> Attempt(auto& work) {
    try {
      return work();
    } catch (const std::exception& thrown) {
      return Fail("{}", thrown.what());
    } catch (...) {
      return Fail("unknown exception");
    }
  }

  const base::Patience& UntilCancelled() const { return context_.UntilCancelled(); }
  const base::Patience& UntilDestroyed() const { return context_.UntilDestroyed(); }

  // Gives the result, if there is one to forward.
  template <typename U, typename In, typename Element>
  std::optional<U> Apply(ErrorCode code, const Params& params,
                         const std::function<Outcome<U>(In)>& function, Element&& element) const {
    std::optional<U> result;
    Report(code, params, [&] {
      Outcome<U> outcome = function(std::forward<Element>(element));
      if (outcome.Status || !params.SkipError) result.emplace(std::move(outcome.Value));
      return std::move(outcome.Status);
    });
    return result;
  }

  template <typename U>
  DataStream<U> Transform(ErrorCode code, TransformFunc<T, U> function,
                          const Params& params) const {
    return PerLane<U>(params, [*this, code, function, params](auto& in, auto& out) {
      while (auto element = Receive(in, UntilCancelled())) {
        auto result = Apply(code, params, function, std::move(*element));
        if (result && !Send(out, std::move(*result), UntilCancelled())) return;
      }
    });
  }

  template <typename Deliver>
  DataStream Spread(int64_t count, const Params& params, Deliver deliver) const {
    DataStream next = Next<T>(count, params);
    StartTask([*this, deliver, outs = next.lanes_]() mutable {
      if (!lanes_.empty()) {
        while (auto element = Receive(*lanes_.front(), UntilDestroyed()))
          if (!deliver(outs, std::move(*element))) break;
      }
      for (const Lane<T>& out : outs) out->Close();
    });
    return next;
  }

  DataStream Merge(const Lanes<T>& ins, const Params& params) const {
    DataStream next = Next<T>(1, params);
    const Lane<T> out = next.lanes_.front();
    if (ins.empty()) out->Close();
    const auto writers = std::make_shared<std::atomic<size_t>>(ins.size());
    for (const Lane<T>& in : ins) {
      StartTask([*this, in, out, writers] {
        Forward(*in, UntilDestroyed(), *out, UntilCancelled());
        if (--*writers == 0) out->Close();
      });
    }
    return next;
  }

  Context context_;
  Lanes<T> lanes_;
  ErrorQueue errors_;
  std::shared_ptr<WaitGroup> tasks_;
};

}  // namespace marrowgate::datastreams
