#pragma once

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "snmp/snmpclient/exchange.h"

namespace marrowgate::snmpclient {

using Socket = asio::ip::udp::socket;

/// How many datagrams one system call sends or receives at most.
inline constexpr size_t kBatchSize = 32;

/// The unconnected UDP sockets of one address family, and what is about to leave through them.
class SocketGroup {
 public:
  /// Opens as few sockets as can buffer `answers` between them, within a small limit.
  Result<> Open(asio::io_context& loop, asio::ip::udp family, size_t answers);
  void Close() { sockets_.clear(); }

  std::vector<Socket>& Sockets() { return sockets_; }

  /// How many answers the kernel has room for.
  size_t Room() const { return room_; }

  void Queue(Exchange& exchange) { outbox_.push_back(exchange); }

  /// Sends what is queued, and returns false if the kernel's buffers left some of it there.
  bool Flush(const std::function<void(Exchange&, Error)>& onFailure);

 private:
  std::vector<Socket> sockets_;
  size_t room_ = 0;
  size_t turn_ = 0;
  ExchangeQueue outbox_;
};

/// Room for a batch of received datagrams of any size. Memory that none reaches is never touched.
class Inbox {
 public:
  Inbox();
  Inbox(const Inbox&) = delete;

  /// Replaces the batch by what the socket holds, without waiting, and returns its size.
  size_t Fill(Socket& socket);

  base::ByteView operator[](size_t index) const {
    return {static_cast<const uint8_t*>(vectors_[index].iov_base), headers_[index].msg_len};
  }

 private:
  std::unique_ptr<uint8_t[]> memory_;
  std::array<iovec, kBatchSize> vectors_{};
  std::array<mmsghdr, kBatchSize> headers_{};
};

}  // namespace marrowgate::snmpclient
