#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/icmp.hpp>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/error.h"

namespace marrowgate::icmputils {

/// The payload of an echo reply as a raw socket gives it: after its IPv4 header, or bare for IPv6.
/// Nothing if the datagram is anything else.
std::optional<uint64_t> ParseEchoReply(base::ByteView datagram, bool v4);

/// ICMP echo for all the tasks of one event loop, over one raw socket for each address family.
/// It must outlive the loop's run.
class Pinger {
 public:
  explicit Pinger(boost::asio::io_context& loop) : loop_(loop), v4_(loop), v6_(loop) {}

  /// Sends `count` requests, 200 ms apart, and waits until all are answered or `timeout` has passed
  /// since the first. Gives the average round-trip time, or nothing if no reply came.
  boost::asio::awaitable<Result<std::optional<base::Duration>>> Ping(std::string address, int count,
                                                                     base::Duration timeout);

  /// Ends the pings under way, so that the loop can run out.
  void Close();

 private:
  using Icmp = boost::asio::ip::icmp;
  struct Series;

  struct Socket {
    explicit Socket(boost::asio::io_context& loop) : Raw(loop) {}

    Icmp::socket Raw;
    Icmp::endpoint Sender;
    std::array<uint8_t, 128> Received;
  };

  struct Request {
    Series* Owner;
    base::Instant SentAt;
  };

  Result<> Open(Socket& socket, bool v4);
  Result<> Send(Series& series);
  void Receive(Socket& socket);
  void Match(const boost::asio::ip::address& sender, base::ByteView datagram);

  boost::asio::io_context& loop_;
  Socket v4_;
  Socket v6_;
  bool closed_ = false;
  std::unordered_map<uint64_t, Request> unanswered_;  // by the random payload
};

}  // namespace marrowgate::icmputils
