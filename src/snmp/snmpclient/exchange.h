#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/intrusive/list.hpp>
#include <boost/intrusive/set.hpp>

#include "base/clock.h"
#include "base/error.h"
#include "snmp/message.h"

namespace marrowgate::snmpclient {

namespace asio = boost::asio;

class TcpTry;

/// One message on its way, with its retries. It lives in the frame of the coroutine that awaits it
/// and is linked into the dispatcher's lists, so that it costs no allocation of its own.
struct Exchange {
  using Link = boost::intrusive::list_member_hook<
      boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;
  using TreeLink =
      boost::intrusive::set_member_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;
  using Continuation = asio::async_result<asio::use_awaitable_t<>, void()>::handler_type;

  template <Link Exchange::*link>
  using List = boost::intrusive::list<Exchange, boost::intrusive::member_hook<Exchange, Link, link>,
                                      boost::intrusive::constant_time_size<false>>;

  // Set by the client.
  asio::ip::udp::endpoint To;
  bool OverTcp = false;
  snmp::Version Version = snmp::Version::V1;
  int32_t ID = 0;
  base::ByteView Datagram;
  base::Duration Timeout{};
  int64_t Retries = 0;
  bool Doubling = false;
  /// Is shown each message with this id and version, until it takes one.
  std::function<Result<>(const snmp::Message&)> Accept;
  Link InClient;

  // Kept by the dispatcher.
  Result<> Outcome;
  std::optional<Error> LastRefusal;
  std::optional<Continuation> Resume;
  int64_t Tries = 0;
  base::Instant FirstSentAt;
  base::Instant SentAt;
  base::Instant Deadline;
  std::shared_ptr<TcpTry> Stream;
  Link InQueue;  ///< waiting for a slot, or in an outbox
  Link InSlot;
  TreeLink InDeadlines;
};

using ExchangeQueue = Exchange::List<&Exchange::InQueue>;

}  // namespace marrowgate::snmpclient
