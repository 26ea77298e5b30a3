#pragma once

#include <memory>
#include <utility>

#include <boost/asio/io_context.hpp>

namespace marrowgate::snmpclient {

class Dispatcher;

/// What the clients of one event loop share: a few UDP sockets, one timer, the bound on requests
/// in flight and the cache of version-3 keys.
///
/// One thread runs the loop. While it does, only that thread may touch the transport and its
/// clients. Once used, a transport keeps the loop running until it is closed or destroyed, which
/// must happen before the loop is destroyed.
class Transport {
 public:
  explicit Transport(boost::asio::io_context& loop);
  Transport(const Transport&) = delete;
  ~Transport();

  /// Closes the sockets. Every request under way, and every later one, fails as cancelled.
  void Close();

 private:
  friend class Client;

  std::shared_ptr<Dispatcher> dispatcher_;
};

}  // namespace marrowgate::snmpclient
