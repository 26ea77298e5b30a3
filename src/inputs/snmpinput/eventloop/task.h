#pragma once

#include <functional>
#include <stop_token>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "base/thread.h"

// A task is a coroutine on one event loop. It may outlive the object that started it, whose
// destructor requests a stop: so at its start, and after every wait, a task looks at its stop token
// before it touches that object.
namespace marrowgate::eventloop {

using Task = boost::asio::awaitable<void>;

/// Starts a task later, never within this call.
void Spawn(boost::asio::io_context& loop, Task task);

/// The stop source of an object's tasks, which requests the stop when it is destroyed.
class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  ~Scope() { source_.request_stop(); }

  std::stop_token Token() const { return source_.get_token(); }

  /// Stops the tasks started so far, but not those to come.
  void Renew() { std::exchange(source_, {}).request_stop(); }

 private:
  std::stop_source source_;
};

/// Lets tasks wait for one another. Destroying it ends their waits too.
class Condition {
 public:
  explicit Condition(boost::asio::io_context& loop) : timer_(loop, base::Instant::max()) {}

  Task Wait();
  void NotifyAll();

 private:
  boost::asio::steady_timer timer_;
  bool awaited_ = false;
};

/// A `base::Ticker` for a task.
class Ticks {
 public:
  Ticks(boost::asio::io_context& loop, base::Duration period, std::stop_token stop);

  /// Waits for the next tick. Gives false once a stop is requested.
  boost::asio::awaitable<bool> Next();

 private:
  base::Ticker ticker_;
  boost::asio::steady_timer timer_;
  std::stop_token stop_;
  std::stop_callback<std::function<void()>> onStop_;
};

}  // namespace marrowgate::eventloop
