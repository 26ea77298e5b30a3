#pragma once

#include <memory>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "base/error.h"
#include "snmp/binding_list.h"
#include "snmp/client_opts.h"
#include "snmp/packet.h"
#include "snmp/snmpclient/transport.h"
#include "snmp/walk_func.h"

namespace marrowgate::snmpclient {

/// Speaks to one agent from coroutines on a transport's loop, any number of them at once.
///
/// A client owns no socket, so it is cheap. It does remember a version-3 agent's engine, and
/// follows it through restarts: keep one for as long as a device's options stay the same.
///
/// An unanswered request fails with `std::errc::timed_out`. One that is ended by `Close`, by the
/// client's destruction or by Asio's cancellation fails with `std::errc::operation_canceled`.
class Client {
 public:
  template <typename T = void>
  using Awaitable = boost::asio::awaitable<Result<T>>;

  Client(Transport& transport, snmp::ClientOpts opts);
  Client(const Client&) = delete;
  ~Client();

  const snmp::ClientOpts& Opts() const;

  /// When the request that ended last first left, after any wait behind those of other clients.
  base::Instant LastSentAt() const;

  /// Checks the options and readies the sockets. It sends nothing and never waits.
  Result<> Connect();

  /// Ends the requests under way. Their coroutines resume later, not within this call.
  void Close();

  /// One request, never split. An error status is no failure: it is left in the packet.
  /// `oids` must live until the request is over.
  Awaitable<snmp::Packet> Get(const snmp::BindingList& oids);
  Awaitable<snmp::Packet> GetNext(const snmp::BindingList& oids);

  /// Visits the bindings below `root` in order; exception bindings end the walk unvisited.
  /// An OID that the agent repeats within one answer is visited again.
  Awaitable<> Walk(snmp::OID root, snmp::WalkFunc visit);

 private:
  class Session;

  std::shared_ptr<Session> session_;
};

}  // namespace marrowgate::snmpclient
