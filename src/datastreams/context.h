#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "base/queue.h"

namespace marrowgate::datastreams {

/// Counts the running tasks of a chain.
class WaitGroup {
 public:
  void Add();
  void Done();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t count_ = 0;
};

/// What the tasks of one chain run under. Copies are handles on the same `Scope`, and may outlive
/// it.
class Context {
 public:
  /// Runs out when the chain is cancelled.
  const base::Patience& UntilCancelled() const;

  /// For the waits that go on after a cancellation. Runs out when the scope is destroyed.
  const base::Patience& UntilDestroyed() const;

  /// Runs `task` on a thread of the scope. Once that is gone the task runs here, where all its
  /// waits end at once.
  void Start(std::function<void()> task) const;

 private:
  friend class Scope;
  struct State;

  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

/// Owns the threads of a chain. Destroying it cancels the chain and joins them all.
class Scope {
 public:
  /// Cancelling `parent` cancels this scope too.
  explicit Scope(const std::stop_token& parent = {});
  ~Scope();

  const Context& GetContext() const { return context_; }
  void Cancel();

 private:
  Context context_;
  std::stop_callback<std::function<void()>> onParent_;
};

}  // namespace marrowgate::datastreams
