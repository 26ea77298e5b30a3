/*
 * Lets a plain thread use the coroutine client by running an event loop inside each request.
 * `Connect` builds loop, sockets and client together and keeps them only once the client is ready.
 * A request hands its coroutine to `Wait`, which turns that loop until the outcome is in. Without
 * a connection it fails at once.
 */
#include "snmp/snmpclient/blocking_client.h"

#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "snmp/snmpclient/client.h"

namespace marrowgate::snmpclient {
namespace {

Failure NotConnected() { return Fail("the client is not connected"); }

}  // namespace

struct BlockingClient::Connection {
  explicit Connection(const snmp::ClientOpts& opts) : Awaited(Sockets, opts) {}

  template <typename T>
  Result<T> Wait(Client::Awaitable<T> operation) {
    std::optional<Result<T>> result;
    boost::asio::co_spawn(Loop, std::move(operation),
                          [&](const std::exception_ptr& failure, Result<T> outcome) {
                            if (failure) std::rethrow_exception(failure);
                            result = std::move(outcome);
                          });
    // A loop that ran out of work counts as stopped, and `run_one` would then return at once
    // without ever filling `result`.
    Loop.restart();
    while (!result) Loop.run_one();
    return std::move(*result);
  }

  // Members are destroyed in reverse order, so the client goes before its sockets and the sockets
  // before their loop.
  boost::asio::io_context Loop{1};
  Transport Sockets{Loop};
  Client Awaited;
};

BlockingClient::BlockingClient(snmp::ClientOpts opts) : opts_(std::move(opts)) {}

BlockingClient::~BlockingClient() = default;

Result<> BlockingClient::Connect() {
  try {
    auto connection = std::make_unique<Connection>(opts_);
    // On failure the new connection is dropped and an earlier one stays in use.
    RETURN_IF_ERROR(connection->Awaited.Connect());
    connection_ = std::move(connection);
    return {};
  } catch (const boost::system::system_error& error) {  // as when no descriptor is left for a loop
    return Fail(Error(error.code().message(), error.code()));
  }
}

void BlockingClient::Close() { connection_.reset(); }

Result<snmp::Packet> BlockingClient::Get(const snmp::BindingList& oids) {
  if (!connection_) return NotConnected();
  return connection_->Wait(connection_->Awaited.Get(oids));
}

Result<snmp::Packet> BlockingClient::GetNext(const snmp::BindingList& oids) {
  if (!connection_) return NotConnected();
  return connection_->Wait(connection_->Awaited.GetNext(oids));
}

Result<> BlockingClient::Walk(const snmp::OID& root, snmp::WalkFunc visit) {
  if (!connection_) return NotConnected();
  return connection_->Wait(connection_->Awaited.Walk(root, std::move(visit)));
}

}  // namespace marrowgate::snmpclient
