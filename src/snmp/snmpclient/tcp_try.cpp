/*
 * Carries one request and its answer over a TCP connection. Start spawns Converse, whose
 * completion handler holds the object alive and passes the answer or error to the callback.
 * Abandon clears that callback first, so the closing socket's error reaches nobody.
 */
#include "snmp/snmpclient/tcp_try.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/write.hpp>

namespace marrowgate::snmpclient {
namespace {

bool IsWhole(base::ByteView received) {
  snmp::BerReader reader(received);
  reader.Next();
  return !reader.Failed();
}

Error ErrorFrom(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& error) {
    return Error("tcp: " + error.code().message(), error.code());
  }
}

}  // namespace

std::shared_ptr<TcpTry> TcpTry::Start(asio::io_context& loop, const Exchange& exchange, Done done) {
  auto self = std::make_shared<TcpTry>(loop, std::move(done));
  asio::co_spawn(
      loop,
      self->Converse({exchange.To.address(), exchange.To.port()},
                     {exchange.Datagram.begin(), exchange.Datagram.end()}),
      [self](const std::exception_ptr& failure, base::Bytes answer) {
        // Empty after Abandon; otherwise taken out, so it runs once.
        const Done done = std::exchange(self->done_, nullptr);
        if (done) done(failure ? Fail(ErrorFrom(failure)) : Result<base::Bytes>(std::move(answer)));
      });
  return self;
}

void TcpTry::Abandon() {
  done_ = nullptr;
  boost::system::error_code ignored;
  socket_.close(ignored);
}

asio::awaitable<base::Bytes> TcpTry::Converse(asio::ip::tcp::endpoint to, base::Bytes request) {
  base::Bytes answer;
  // Abandon may precede the coroutine's first step, and connecting would open the closed socket
  // again.
  if (!done_) co_return answer;
  co_await socket_.async_connect(to, asio::use_awaitable);
  co_await asio::async_write(socket_, asio::buffer(request), asio::use_awaitable);
  answer.resize(snmp::kMaxMessageSize);
  size_t size = 0;
  // TCP has no message boundaries, so reading goes on until one BER element is complete or the
  // buffer is full.
  while (size < answer.size() && !IsWhole(std::span(answer).first(size))) {
    size += co_await socket_.async_read_some(asio::buffer(answer) + size, asio::use_awaitable);
  }
  answer.resize(size);
  co_return answer;
}

}  // namespace marrowgate::snmpclient
