#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "snmp/key_cache.h"
#include "snmp/snmpclient/exchange.h"
#include "snmp/snmpclient/socket_group.h"

namespace marrowgate::snmpclient {

Error Cancelled();

/// The inside of a `Transport`: sends exchanges, matches answers to them, repeats and expires them.
///
/// Devices that were discovered together are polled together, and their answers would overflow the
/// receive buffers. So a request first takes one of a limited number of slots. It gives the slot
/// back when it is answered, or else after a moment: dead and slow devices are paced like the rest,
/// but cannot sit on the slots until they time out.
class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
 public:
  explicit Dispatcher(asio::io_context& loop) : loop_(loop), timer_(loop) {}

  /// Readies the sockets for an address family.
  Result<> Open(asio::ip::udp family);
  void Close();

  snmp::KeyCache& Keys() { return keys_; }

  /// An unpredictable id that no exchange under way has. Since any source may answer, it is all
  /// that stands between a forger and a version-2c request.
  int32_t NewID();

  /// Completes when `exchange.Outcome` is final.
  asio::awaitable<void> Run(Exchange& exchange);

  /// Ends an exchange, unless it is over. Its coroutine resumes later, not within this call.
  void Abort(Exchange& exchange, Error error);

 private:
  struct DeadlineOf {
    using type = base::Instant;
    const type& operator()(const Exchange& exchange) const { return exchange.Deadline; }
  };
  using Deadlines = boost::intrusive::multiset<
      Exchange, boost::intrusive::member_hook<Exchange, Exchange::TreeLink, &Exchange::InDeadlines>,
      boost::intrusive::key_of_value<DeadlineOf>, boost::intrusive::constant_time_size<false>>;

  void Start(Exchange& exchange);
  void Admit();
  void Send(Exchange& exchange, base::Instant now);
  void SendOverTcp(Exchange& exchange);
  void Flush();

  void Listen(SocketGroup& group, size_t index);
  void Receive(Socket& socket, size_t limit);
  void Deliver(base::ByteView datagram);

  void WakeAt(base::Instant when);
  void OnTimer();
  void Expire(Exchange& exchange, base::Instant now);

  void FreeSlot(Exchange& exchange);
  void EndTry(Exchange& exchange);
  Exchange::Continuation Detach(Exchange& exchange);

  SocketGroup& GroupOf(asio::ip::udp family) { return groups_[family == asio::ip::udp::v6()]; }

  static constexpr size_t kMaxSlots = 1024;

  asio::io_context& loop_;
  bool closed_ = false;
  snmp::KeyCache keys_;
  std::vector<uint32_t> randomNumbers_;

  std::array<SocketGroup, 2> groups_;
  Inbox inbox_;
  bool flushPosted_ = false;

  boost::unordered_flat_map<int32_t, Exchange*> byID_;
  ExchangeQueue waiting_;
  Exchange::List<&Exchange::InSlot> slots_;  // oldest first
  size_t slotsTaken_ = 0;
  size_t slotCount_ = kMaxSlots;

  // An answered request leaves the timer alone, so most requests cost no system call for it.
  Deadlines deadlines_;
  std::optional<asio::steady_timer> timer_;
  base::Instant wakeAt_ = base::Instant::max();
};

}  // namespace marrowgate::snmpclient
