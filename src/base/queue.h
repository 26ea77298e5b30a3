#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace marrowgate::base {

/// What may end a wait on a queue early: a cancellation, a deadline, or either.
struct Patience {
  Patience() = default;
  Patience(std::stop_token stop, std::optional<Instant> deadline = {})
      : Stop(std::move(stop)), Deadline(deadline) {}
  Patience(Instant deadline) : Deadline(deadline) {}

  std::stop_token Stop;
  std::optional<Instant> Deadline;
};

namespace detail {

/// The elements of a queue, in a ring that grows by doubling. Unlike a deque it allocates nothing
/// once it has grown to its queue's usual length, where a deque allocates and frees a block every
/// few records. It gives back a large ring when it empties, so a burst does not keep its memory.
template <typename T>
class Ring {
 public:
  using value_type = T;

  Ring() = default;
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { Release(); }

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& front() { return data_[head_]; }

  void push_back(T&& element) {
    if (size_ == capacity_) Grow();
    std::construct_at(&data_[(head_ + size_) & (capacity_ - 1)], std::move(element));
    ++size_;
  }

  void pop_front() {
    std::destroy_at(&data_[head_]);
    head_ = (head_ + 1) & (capacity_ - 1);
    if (--size_ == 0 && capacity_ > kKeptCapacity) Release();
  }

 private:
  static constexpr size_t kKeptCapacity = 1024;

  void Grow() {
    const size_t capacity = std::max<size_t>(16, capacity_ * 2);
    T* const grown = std::allocator<T>().allocate(capacity);
    for (size_t i = 0; i < size_; ++i) {
      T& element = data_[(head_ + i) & (capacity_ - 1)];
      std::construct_at(grown + i, std::move(element));
      std::destroy_at(&element);
    }
    Deallocate();
    data_ = grown;
    capacity_ = capacity;
    head_ = 0;
  }

  void Release() {
    for (; size_ > 0; --size_) {
      std::destroy_at(&data_[head_]);
      head_ = (head_ + 1) & (capacity_ - 1);
    }
    Deallocate();
    data_ = nullptr;
    capacity_ = head_ = 0;
  }

  void Deallocate() {
    if (data_) std::allocator<T>().deallocate(data_, capacity_);
  }

  T* data_ = nullptr;
  size_t capacity_ = 0;  // zero or a power of two
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace detail

/// What can be known of a queue without knowing its elements.
class QueueBase {
 public:
  virtual ~QueueBase() = default;
  virtual size_t Size() const = 0;
  virtual size_t Capacity() const = 0;
  virtual void Close() = 0;
};

/// A bounded first-in first-out queue between any number of threads.
///
/// The capacity is a limit, not an allocation; with capacity 0 an element passes only to a reader
/// that is already waiting. After `Close` pushes fail, and pops fail once the queue is empty.
/// Patience only ends waits: an operation that can go ahead at once does so, even if cancelled.
/// The queue must outlive every call on it.
template <typename T>
class Queue final : public QueueBase {
 public:
  explicit Queue(size_t capacity) : capacity_(capacity) {}

  /// Returns false, and drops the element, if the queue is closed or patience runs out.
  bool Push(T element, const Patience& patience = {}) {
    return PushSome({&element, 1}, &patience) == 1;
  }

  /// Moves the elements in, in order, waiting for room as often as needed. Returns false if the
  /// queue is closed or patience runs out; `batch` keeps what did not go in.
  bool PushBatch(std::vector<T>& batch, const Patience& patience = {}) {
    size_t done = 0;
    while (done < batch.size()) {
      const size_t count = PushSome(std::span(batch).subspan(done), &patience);
      if (count == 0) break;
      done += count;
    }
    return EraseFront(batch, done);
  }

  /// Never waits. Moves from `element` only if it returns true.
  bool TryPush(T&& element) { return PushSome({&element, 1}, nullptr) == 1; }

  /// Never waits. Returns whether all went in; `batch` keeps the rest.
  bool TryPushBatch(std::vector<T>& batch) { return EraseFront(batch, PushSome(batch, nullptr)); }

  /// For event loops, which must not block: calls `wake` once, as soon as there is room or the
  /// queue is closed. It runs at once or on a reader's thread, and must not use the queue.
  void OnceWritable(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    wakers_.push_back(std::move(wake));
    if (Writable()) CallWakers();
  }

  /// Gives nothing if the queue is closed and empty, or patience runs out.
  std::optional<T> Pop(const Patience& patience = {}) {
    std::optional<T> element;
    PopSome(1, &patience, [&](T&& taken) { element.emplace(std::move(taken)); });
    return element;
  }

  std::optional<T> TryPop() {
    std::optional<T> element;
    PopSome(1, nullptr, [&](T&& taken) { element.emplace(std::move(taken)); });
    return element;
  }

  /// Waits for one element, then replaces `batch` by all that are there, at most `limit`.
  /// Returns false, with `batch` empty, where `Pop` would give nothing.
  bool PopBatch(std::vector<T>& batch, size_t limit, const Patience& patience = {}) {
    batch.clear();
    PopSome(limit, &patience, [&](T&& taken) { batch.push_back(std::move(taken)); });
    return !batch.empty();
  }

  /// Wakes everyone who waits. Closing twice is harmless.
  void Close() override {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    readers_.Signal.notify_all();
    writers_.Signal.notify_all();
    CallWakers();
  }

  bool Closed() const {
    const std::lock_guard lock(mutex_);
    return closed_;
  }

  /// Closed and empty: nothing will ever come out again.
  bool Drained() const {
    const std::lock_guard lock(mutex_);
    return closed_ && elements_.empty();
  }

  size_t Size() const override {
    const std::lock_guard lock(mutex_);
    return std::min(elements_.size(), capacity_);
  }

  size_t Capacity() const override { return capacity_; }

 private:
  using Lock = std::unique_lock<std::mutex>;

  struct Waiters {
    std::condition_variable Signal;
    size_t Count = 0;
  };

  // Wakes the waiters of one side when a wait is cancelled.
  struct Interrupt {
    void operator()() const {
      const std::lock_guard lock(Mutex);
      Side.Signal.notify_all();
    }
    std::mutex& Mutex;
    Waiters& Side;
  };

  // It takes the lock, so it is declared before the lock and made while that is released.
  using OnStop = std::optional<std::stop_callback<Interrupt>>;

  size_t Room() const {
    const size_t limit = capacity_ > 0 ? capacity_ : readers_.Count;
    return limit - std::min(limit, elements_.size());
  }
  bool Writable() const { return closed_ || Room() > 0; }
  bool Readable() const { return closed_ || !elements_.empty(); }

  size_t PushSome(std::span<T> elements, const Patience* patience) {
    OnStop onStop;
    Lock lock(mutex_);
    if (patience && !Writable()) Wait(lock, onStop, writers_, *patience, &Queue::Writable);
    const size_t count = closed_ ? 0 : std::min(Room(), elements.size());
    std::move(elements.begin(), elements.begin() + count, std::back_inserter(elements_));
    UnlockAndWake(lock);
    return count;
  }

  template <typename Take>
  void PopSome(size_t limit, const Patience* patience, Take take) {
    OnStop onStop;
    Lock lock(mutex_);
    if (patience && !Readable()) Wait(lock, onStop, readers_, *patience, &Queue::Readable);
    for (; limit > 0 && !elements_.empty(); --limit) {
      take(std::move(elements_.front()));
      elements_.pop_front();
    }
    UnlockAndWake(lock);
  }

  // The caller must act on whatever it finds afterwards, even if its patience ran out: a writer may
  // have relied on this reader, and a wake-up that was meant for any waiter may have come here.
  void Wait(Lock& lock, OnStop& onStop, Waiters& waiters, const Patience& patience,
            bool (Queue::*ready)() const) {
    if (patience.Stop.stop_possible()) {
      lock.unlock();
      onStop.emplace(patience.Stop, Interrupt{mutex_, waiters});
      lock.lock();
    }
    ++waiters.Count;
    for (bool expired = false; !expired && !(this->*ready)() && !patience.Stop.stop_requested();) {
      if (capacity_ == 0 && &waiters == &readers_) {  // a waiting reader is room
        writers_.Signal.notify_one();
        CallWakers();
      }
      if (patience.Deadline) {
        expired = waiters.Signal.wait_until(lock, *patience.Deadline) == std::cv_status::timeout;
      } else {
        waiters.Signal.wait(lock);
      }
    }
    --waiters.Count;
  }

  // One waiter is woken, and wakes the next if it leaves something: a batch costs one wake-up.
  void UnlockAndWake(Lock& lock) {
    const bool reader = readers_.Count > 0 && !elements_.empty();
    const bool room = Room() > 0;
    const bool writer = room && writers_.Count > 0;
    if (room) CallWakers();
    lock.unlock();
    if (reader) readers_.Signal.notify_one();
    if (writer) writers_.Signal.notify_one();
  }

  void CallWakers() {
    for (const auto& wake : wakers_) wake();
    wakers_.clear();
  }

  static bool EraseFront(std::vector<T>& batch, size_t count) {
    batch.erase(batch.begin(), batch.begin() + count);
    return batch.empty();
  }

  const size_t capacity_;
  mutable std::mutex mutex_;
  detail::Ring<T> elements_;
  Waiters readers_;
  Waiters writers_;
  std::vector<std::function<void()>> wakers_;
  bool closed_ = false;
};

}  // namespace marrowgate::base
