/*
 * Sends ICMP echo requests for many coroutines at once and pairs each reply with its request by a
 * random 64-bit payload. `Ping` keeps a `Series` in its coroutine frame; `Send` opens the raw
 * socket on first use and enters the payload in `unanswered_`. The receive chain that `Open`
 * starts passes datagrams to `Match`, which credits the owning series and cancels its timer at the
 * last reply. No lock guards this state, so it all has to run on the loop's one thread.
 */
#include "inputs/snmpinput/icmputils/pinger.h"

#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>

#include <vector>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/sequential_reader.h"

namespace marrowgate::icmputils {
namespace {

namespace asio = boost::asio;

constexpr std::chrono::milliseconds kSpacing(200);
constexpr int kSocketBufferSize = 4 << 20;  // an outage has thousands of devices pinged at once
constexpr size_t kHeaderSize = 8;
constexpr int kIcmpFilter = 1;  // <linux/icmp.h>, which clashes with the C library's headers

using EchoMessage = std::array<uint8_t, kHeaderSize + sizeof(uint64_t)>;

// RFC 792 and RFC 4443. Identifier, sequence number and payload are all random.
EchoMessage NewEchoRequest(bool v4) {
  EchoMessage message{v4 ? uint8_t{ICMP_ECHO} : uint8_t{ICMP6_ECHO_REQUEST}};
  base::FillRandom(std::span(message).subspan(4));
  if (!v4) return message;  // the kernel fills in the checksum
  uint32_t sum = 0;
  // Eight 16-bit words cannot overflow 32 bits. Carries are folded in until none is left: 0x2fffe
  // becomes 0x10000, then 1, whose complement is stored as ff fe.
  for (base::SequentialReader words(message); words.Unread() > 0;) sum += words.NextBigUint16();
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  message[2] = static_cast<uint8_t>(~sum >> 8);
  message[3] = static_cast<uint8_t>(~sum);
  return message;
}

// A raw socket would otherwise be woken by all of the host's ICMP.
void PassOnlyEchoReplies(int fd, bool v4) {
  if (v4) {
    // A set bit blocks its type. Echo reply is type 0, so the mask is 0xfffffffe.
    const uint32_t blocked = ~(1U << ICMP_ECHOREPLY);
    setsockopt(fd, SOL_RAW, kIcmpFilter, &blocked, sizeof blocked);
  } else {
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
    setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
  }
}

}  // namespace

std::optional<uint64_t> ParseEchoReply(base::ByteView datagram, bool v4) {
  base::SequentialReader reader(datagram);
  // The low nibble counts 32-bit words: 0x45 skips 20 bytes, 0x46 skips 24.
  if (v4 && !datagram.empty()) reader.Skip((datagram[0] & 0x0f) * 4);  // the IP header
  // The exact length is what allows the unchecked reads below: 1 + 7 + 8 bytes.
  if (reader.Unread() != sizeof(EchoMessage)) return std::nullopt;
  if (reader.NextBigUint8Unsafe() != (v4 ? ICMP_ECHOREPLY : ICMP6_ECHO_REPLY)) return std::nullopt;
  reader.SkipUnsafe(kHeaderSize - 1);
  return reader.NextBigUint64Unsafe();
}

/// The requests of one `Ping`.
struct Pinger::Series {
  // A late reply must not find a pointer to a finished series. Payloads already answered have left
  // the map, and erasing them again does nothing.
  ~Series() {
    for (const uint64_t payload : Payloads) Owner.unanswered_.erase(payload);
  }

  Pinger& Owner;
  asio::ip::address Target;
  int Count;
  asio::steady_timer Timer;
  std::vector<uint64_t> Payloads;
  int Replies = 0;
  base::Duration Total{};
};

asio::awaitable<Result<std::optional<base::Duration>>> Pinger::Ping(std::string address, int count,
                                                                    base::Duration timeout) {
  boost::system::error_code error;
  asio::ip::address target = asio::ip::make_address(address, error);
  if (error) co_return Fail("error creating pinger: {} is not an IP address", address);
  if (target.is_v6() && target.to_v6().is_v4_mapped())
    target = asio::ip::make_address_v4(asio::ip::v4_mapped, target.to_v6());

  Series series{*this, target, count, asio::steady_timer(loop_)};
  const base::Instant start = base::Clock::now();
  const base::Instant deadline = start + timeout;
  for (int sent = 1; sent <= count; ++sent) {
    if (const Result<> result = Send(series); !result)
      co_return Wrap(result.error(), "error running pinger");
    // Send times count from the start, so late wake-ups do not add up. With 3 requests and a 300
    // ms timeout, the waits end at 200 and 300 ms, and the third request is not sent.
    const base::Instant next = sent < count ? start + sent * kSpacing : deadline;
    series.Timer.expires_at(std::min(next, deadline));
    // A cancelled wait only sets `error`. After `Close`, a series with requests left fails in its
    // next `Send`, and one in its last wait returns what it has.
    co_await series.Timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (next >= deadline) break;
  }
  if (series.Replies == 0) co_return std::nullopt;
  co_return series.Total / series.Replies;
}

void Pinger::Close() {
  closed_ = true;
  v4_.Raw.close();
  v6_.Raw.close();
  // Cancelling only queues the coroutines, so none of them erases from the map during this loop.
  for (const auto& [payload, request] : unanswered_) request.Owner->Timer.cancel();
}

Result<> Pinger::Open(Socket& socket, bool v4) {
  if (closed_) return Fail("the pinger is closed");
  if (socket.Raw.is_open()) return {};
  boost::system::error_code error;
  socket.Raw.open(v4 ? Icmp::v4() : Icmp::v6(), error);
  if (error) return Fail(Error::FromErrno("open", "raw ICMP socket", error.value()));
  // `send_to` runs on the loop's thread and would otherwise wait there for buffer space.
  socket.Raw.non_blocking(true, error);
  socket.Raw.set_option(Icmp::socket::send_buffer_size(kSocketBufferSize), error);
  socket.Raw.set_option(Icmp::socket::receive_buffer_size(kSocketBufferSize), error);
  PassOnlyEchoReplies(socket.Raw.native_handle(), v4);
  Receive(socket);
  return {};
}

Result<> Pinger::Send(Series& series) {
  const bool v4 = series.Target.is_v4();
  Socket& socket = v4 ? v4_ : v6_;
  RETURN_IF_ERROR(Open(socket, v4));

  const EchoMessage request = NewEchoRequest(v4);
  const uint64_t payload = base::BigBytesToUint64(std::span(request).subspan(kHeaderSize));
  series.Payloads.push_back(payload);
  unanswered_[payload] = {&series, base::Clock::now()};

  boost::system::error_code error;
  socket.Raw.send_to(asio::buffer(request), Icmp::endpoint(series.Target, 0), 0, error);
  // A full buffer counts as a lost packet: the series goes on without that reply.
  const bool lost = error == asio::error::would_block || error == asio::error::no_buffer_space;
  if (!error || lost) return {};
  return Fail(Error::FromErrno("send to", series.Target.to_string(), error.value()));
}

void Pinger::Receive(Socket& socket) {
  // An IPv4 header takes at most 60 bytes, so a reply of up to 76 fits the 128-byte buffer. The
  // handler starts the next receive only after `Match` has read the shared buffer.
  socket.Raw.async_receive_from(asio::buffer(socket.Received), socket.Sender,
                                [this, &socket](boost::system::error_code error, size_t size) {
                                  if (closed_) return;
                                  if (!error)
                                    Match(socket.Sender.address(), {socket.Received.data(), size});
                                  Receive(socket);
                                });
}

void Pinger::Match(const asio::ip::address& sender, base::ByteView datagram) {
  const std::optional<uint64_t> payload = ParseEchoReply(datagram, sender.is_v4());
  if (!payload) return;
  // Extracting the entry makes a duplicate reply find nothing, so `Replies` cannot pass the number
  // sent.
  const auto request = unanswered_.extract(*payload);
  if (!request) return;
  Series& series = *request.mapped().Owner;
  series.Total += base::Clock::now() - request.mapped().SentAt;
  if (++series.Replies == series.Count) series.Timer.cancel();
}

}  // namespace marrowgate::icmputils
