#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "snmp/snmpclient/exchange.h"

namespace marrowgate::snmpclient {

/// One try over TCP (RFC 3430), on a connection of its own: it sends a message and reads one.
class TcpTry {
 public:
  using Done = std::function<void(const Result<base::Bytes>&)>;

  static std::shared_ptr<TcpTry> Start(asio::io_context& loop, const Exchange& exchange, Done done);

  TcpTry(asio::io_context& loop, Done done) : socket_(loop), done_(std::move(done)) {}

  /// Closes the connection. `done` is not called afterwards.
  void Abandon();

 private:
  asio::awaitable<base::Bytes> Converse(asio::ip::tcp::endpoint to, base::Bytes request);

  asio::ip::tcp::socket socket_;
  Done done_;
};

}  // namespace marrowgate::snmpclient
