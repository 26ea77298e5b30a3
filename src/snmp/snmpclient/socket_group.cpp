/*
 * Sends queued exchanges and receives datagrams in batches, many per system call, over a few
 * non-blocking UDP sockets. Open adds sockets until their receive buffers can hold the expected
 * answers. Flush drains the outbox through the sockets in turn, and Inbox keeps the memory that
 * received batches are read into.
 */
#include "snmp/snmpclient/socket_group.h"

#include <cerrno>

#include <boost/asio/io_context.hpp>

namespace marrowgate::snmpclient {
namespace {

constexpr size_t kMaxSockets = 4;
constexpr size_t kMaxDatagramSize = 65536;

// What the kernel books for an ordinary answer, its own overhead included.
constexpr size_t kBytesPerAnswer = 4096;

/// Goes beyond the system's limit where the process is allowed to.
void GrowBuffer(int fd, int forcedOption, int option, int size) {
  if (setsockopt(fd, SOL_SOCKET, forcedOption, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
  }
}

size_t ReceiveBufferSize(int fd) {
  int size = 0;
  socklen_t length = sizeof size;
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
  return size;
}

}  // namespace

// Each socket asks for the whole amount, and what the kernel really granted decides whether
// another is needed. For 1024 answers, a granted 425984 bytes gives room for 104, so all four
// sockets are opened and hold 416. Only a failure to open the first socket is an error.
Result<> SocketGroup::Open(asio::io_context& loop, asio::ip::udp family, size_t answers) {
  while (room_ < answers && sockets_.size() < kMaxSockets) {
    const int fd = socket(family.family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      if (!sockets_.empty()) break;
      return Fail(Error::FromErrno("open", "a UDP socket"));
    }
    const int size = static_cast<int>(answers * kBytesPerAnswer);
    GrowBuffer(fd, SO_RCVBUFFORCE, SO_RCVBUF, size);
    // Requests to a dead neighbour stay booked here for seconds, while its address is sought.
    GrowBuffer(fd, SO_SNDBUFFORCE, SO_SNDBUF, size);
    room_ += ReceiveBufferSize(fd) / kBytesPerAnswer;
    sockets_.emplace_back(loop, family, fd);
  }
  return {};
}

bool SocketGroup::Flush(const std::function<void(Exchange&, Error)>& onFailure) {
  std::array<iovec, kBatchSize> vectors;
  std::array<mmsghdr, kBatchSize> headers;
  for (size_t full = 0; !outbox_.empty() && full < sockets_.size();) {
    unsigned count = 0;
    for (auto next = outbox_.begin(); next != outbox_.end() && count < kBatchSize;
         ++next, ++count) {
      vectors[count] = {const_cast<uint8_t*>(next->Datagram.data()), next->Datagram.size()};
      headers[count] = {.msg_hdr = {.msg_name = next->To.data(),
                                    .msg_namelen = static_cast<socklen_t>(next->To.size()),
                                    .msg_iov = &vectors[count],
                                    .msg_iovlen = 1}};
    }
    Socket& socket = sockets_[turn_++ % sockets_.size()];
    // sendmmsg stops at the first datagram it cannot send and reports an error only when that is
    // the first of the batch. So on success the front ones have left, and on failure the front one
    // is to blame.
    if (int sent = sendmmsg(socket.native_handle(), headers.data(), count, 0); sent > 0) {
      while (sent-- > 0) outbox_.pop_front();
    } else if (const int reason = errno; reason == EAGAIN || reason == ENOBUFS || reason == EINTR) {
      ++full;
    } else {
      Exchange& refused = outbox_.front();
      // It is unlinked before the callback runs, so the rest can go on without it.
      outbox_.pop_front();
      onFailure(refused, Error::FromErrno("send to", refused.To.address().to_string(), reason));
    }
  }
  return outbox_.empty();
}

Inbox::Inbox() : memory_(std::make_unique_for_overwrite<uint8_t[]>(kBatchSize * kMaxDatagramSize)) {
  for (size_t i = 0; i < kBatchSize; ++i) {
    // The headers point into this object's own arrays, and each slot takes 64 KiB, more than a UDP
    // payload can be.
    vectors_[i] = {&memory_[i * kMaxDatagramSize], kMaxDatagramSize};
    headers_[i].msg_hdr = {.msg_iov = &vectors_[i], .msg_iovlen = 1};
  }
}

size_t Inbox::Fill(Socket& socket) {
  // An empty socket makes the call return -1, which becomes a batch of 0.
  return std::max(recvmmsg(socket.native_handle(), headers_.data(), kBatchSize, 0, nullptr), 0);
}

}  // namespace marrowgate::snmpclient
