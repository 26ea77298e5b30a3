#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "outputs/httpoutput/http_output.h"

namespace marrowgate::httpoutput {

/// One receiver address, with its own pool of kept-alive connections.
struct Connection {
  Connection(std::string_view address, httpclient::ClientOptions options)
      : Address(address), Client(std::move(options)) {}

  const std::string Address;
  const httpclient::Client Client;
};

/// The addresses of an output, and which of them are alive. Safe from any thread.
class HttpConnManager {
 public:
  /// They start dead if there is a health check to bring them to life.
  HttpConnManager(const Options& options, const logger::Logger& log);

  const std::deque<Connection>& All() const { return all_; }

  /// The next that is alive, in turn. Null if none comes alive in time.
  const Connection* NextConnection(const std::stop_token& stop, base::Duration patience);

  bool IsAlive(const Connection& connection) const;
  void SetAlive(const Connection& connection, bool alive);

 private:
  std::deque<Connection> all_;
  mutable std::mutex mutex_;
  std::condition_variable_any revived_;
  std::set<const Connection*> dead_;
  size_t position_ = 0;
};

}  // namespace marrowgate::httpoutput
