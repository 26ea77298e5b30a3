/*
 * Keeps the threads of a chain and the two signals that end their waits. A Scope shares its State
 * with the Context handles copied from it, so a late handle still finds the signals. The
 * destructor raises Cancel, then Destroy, and then joins.
 */
#include "datastreams/context.h"

#include <thread>
#include <vector>

#include "base/guarded.h"
#include "base/thread.h"

namespace marrowgate::datastreams {

void WaitGroup::Add() {
  const std::lock_guard lock(mutex_);
  ++count_;
}

void WaitGroup::Done() {
  const std::lock_guard lock(mutex_);
  if (--count_ == 0) idle_.notify_all();
}

void WaitGroup::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return count_ == 0; });
}

struct Context::State {
  std::stop_source Cancel;
  std::stop_source Destroy;
  const base::Patience UntilCancelled{Cancel.get_token()};
  const base::Patience UntilDestroyed{Destroy.get_token()};
  base::Guarded<std::vector<std::jthread>> Threads;
};

const base::Patience& Context::UntilCancelled() const { return state_->UntilCancelled; }
const base::Patience& Context::UntilDestroyed() const { return state_->UntilDestroyed; }

void Context::Start(std::function<void()> task) const {
  // Checked under the lock with which the destructor collects the threads after raising Destroy,
  // so a new thread is either joined there or never started.
  if (const auto threads = state_->Threads.Lock(); !state_->Destroy.stop_requested()) {
    threads->push_back(
        base::StartThread("datastream", [task = std::move(task)](std::stop_token) { task(); }));
    return;
  }
  // The lock is released by now, so the task may itself call Start.
  task();
}

// The context is built first, because a parent that has already stopped runs Cancel right here.
Scope::Scope(const std::stop_token& parent)
    : context_(std::make_shared<Context::State>()), onParent_(parent, [this] { Cancel(); }) {}

Scope::~Scope() {
  Cancel();
  context_.state_->Destroy.request_stop();
  // Joined outside the lock, because a task may still be starting another.
  const auto threads = std::move(*context_.state_->Threads.Lock());
}

void Scope::Cancel() { context_.state_->Cancel.request_stop(); }

}  // namespace marrowgate::datastreams
