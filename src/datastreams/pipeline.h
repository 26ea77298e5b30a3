#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "datastreams/data_stream.h"
#include "datastreams/ends.h"

namespace marrowgate::datastreams {

template <typename T, typename U>
using StreamFunc = std::function<DataStream<U>(const DataStream<T>&)>;

template <typename T, typename U>
class Pipelines;

/// A source of `T`, and a chain from it to `U`, that are cancelled and awaited as one.
///
/// It is set up from one thread. Whatever reads the source (`Start`, `Process`, `Map`, `Copy`,
/// `In`) competes with every other reader. Destroying it, and those that `Process` derived from it,
/// cancels the chain and joins all its threads.
template <typename T, typename U = T>
class Pipeline {
 public:
  /// The source starts at once.
  Pipeline(const std::stop_token& parent, const Sourcer<T>& source, ErrorQueue errors)
      : scope_(std::make_shared<Scope>(parent)),
        errors_(std::move(errors)),
        source_(source(scope_->GetContext(), errors_)) {}
  Pipeline(Pipeline&&) = default;
  Pipeline& operator=(Pipeline&&) = default;

  Pipeline& Start(const StreamFunc<T, U>& build) {
    Stream(build);
    return *this;
  }
  DataStream<U> Stream(const StreamFunc<T, U>& build) {
    return sink_ = build(source_.WithWaitGroup(tasks_));
  }

  /// An unstarted pipeline whose source has passed through `process`. It shares this one's fate.
  Pipeline Process(ProcessFunc<T> process, const Params& params = {}) const {
    return Pipeline(*this, source_.WithWaitGroup(tasks_).Run(std::move(process), params));
  }

  /// `Wait` does not wait for these two.
  DataStream<U> Map(TransformFunc<T, U> transform, const Params& params = {}) const {
    return source_.template Map<U>(std::move(transform), params);
  }
  DataStream<U> Expand(ExpandFunc<T, U> expand, const Params& params = {}) const {
    return source_.template Expand<U>(std::move(expand), params);
  }

  std::pair<DataStream<U>, DataStream<U>> Tee(const Params& params = {}) const {
    return sink_.WithWaitGroup(tasks_).Tee(params);
  }

  /// Runs in the calling thread.
  Result<> Sink(const Sinker<U>& sinker) const { return sinker(scope_->GetContext(), sink_); }

  Lane<T> In() const { return source_.Out(); }
  Lane<U> Out() const { return sink_.Out(); }
  const ErrorQueue& Errors() const { return errors_; }
  Sourcer<U> ToSource() const { return FromDataStream(sink_); }

  /// Children that each get every element of the source, and share the error queue. One that is
  /// not read, or is closed alone, holds back the others until this pipeline is closed.
  Pipelines<T, U> Copy(int64_t count) const {
    const DataStream<T> all = source_.Broadcast({.Num = count});
    Pipelines<T, U> copies;
    for (int64_t i = 0; i < count; ++i) {
      copies.Add(Pipeline(scope_->GetContext().UntilCancelled().Stop, FromDataStream(all.Listen(i)),
                          errors_));
    }
    return copies;
  }

  Pipelines<T, U> Broadcast(int64_t count, const StreamFunc<T, U>& build) const {
    Pipelines<T, U> copies = Copy(count);
    copies.Start(build);
    return copies;
  }

  /// Waits for the operators to end, then closes the error queue.
  void Wait() const {
    tasks_->Wait();
    errors_->Close();
  }

  /// Cancels the chain. Elements under way are dropped.
  void Close() const { scope_->Cancel(); }

 private:
  friend class Pipelines<T, U>;

  Pipeline(const Pipeline& origin, DataStream<T> source)
      : scope_(origin.scope_),
        errors_(origin.errors_),
        tasks_(origin.tasks_),
        source_(std::move(source)) {}

  std::shared_ptr<Scope> scope_;
  ErrorQueue errors_;
  std::shared_ptr<WaitGroup> tasks_ = std::make_shared<WaitGroup>();
  DataStream<T> source_;
  DataStream<U> sink_{scope_->GetContext(), {}, errors_};
};

/// Pipelines that are started, cancelled and awaited together. Empty entries are passed over.
template <typename T, typename U = T>
class Pipelines {
 public:
  void Add(std::optional<Pipeline<T, U>> entry) { entries_.push_back(std::move(entry)); }
  int64_t Count() const { return std::ssize(entries_); }

  /// Null for an empty entry.
  Result<Pipeline<T, U>*> Get(int64_t index) {
    if (index < 0 || index >= Count())
      return Fail("pipelines: index out of range [{}] with pipelines length {}", index, Count());
    return entries_[index] ? &*entries_[index] : nullptr;
  }

  Pipelines& Start(const StreamFunc<T, U>& build) {
    return Each([&](auto& entry) { entry.Start(build); });
  }
  Pipelines& Process(const ProcessFunc<T>& process, const Params& params = {}) {
    return Each([&](auto& entry) { entry = entry.Process(process, params); });
  }

  /// Leaves the error queues open.
  void Wait() {
    Each([](auto& entry) { entry.tasks_->Wait(); });
  }
  void Close() {
    Each([](auto& entry) { entry.Close(); });
  }

 private:
  Pipelines& Each(auto visit) {
    for (auto& entry : entries_)
      if (entry) visit(*entry);
    return *this;
  }

  std::vector<std::optional<Pipeline<T, U>>> entries_;
};

}  // namespace marrowgate::datastreams
