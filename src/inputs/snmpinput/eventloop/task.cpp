/*
 * Starts coroutines on an event loop and gives them waits built on timers. Cancelling a timer is
 * the wake-up signal, so the error code it yields is ignored.
 */
#include "inputs/snmpinput/eventloop/task.h"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace marrowgate::eventloop {

namespace asio = boost::asio;

void Spawn(asio::io_context& loop, Task task) {
  asio::post(loop, [&loop, task = std::move(task)]() mutable {
    asio::co_spawn(loop, std::move(task), [](const std::exception_ptr& thrown) {
      // Rethrown, the exception leaves the loop's `run` instead of vanishing with the task.
      if (thrown) std::rethrow_exception(thrown);
    });
  });
}

Task Condition::Wait() {
  awaited_ = true;
  boost::system::error_code notified;
  // The timer is set to the end of time, so cancelling it is what ends the wait.
  co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, notified));
}

void Condition::NotifyAll() {
  if (std::exchange(awaited_, false)) timer_.cancel();
}

Ticks::Ticks(asio::io_context& loop, base::Duration period, std::stop_token stop)
    : ticker_(period), timer_(loop), stop_(stop), onStop_(stop, [this] { timer_.cancel(); }) {}

asio::awaitable<bool> Ticks::Next() {
  // Cancelling ends only waits already begun, so an earlier stop must be caught here.
  if (stop_.stop_requested()) co_return false;
  timer_.expires_at(ticker_.Due());
  boost::system::error_code stopped;
  co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, stopped));
  if (stop_.stop_requested()) co_return false;
  ticker_.Advance();
  co_return true;
}

}  // namespace marrowgate::eventloop
