#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/ip_address.h"
#include "http/httpserver/message.h"

namespace marrowgate::httpserver {

struct Limits {
  base::Duration Header = std::chrono::seconds(5);     ///< for a handshake, or a request's headers
  base::Duration Transfer = std::chrono::seconds(30);  ///< for its body, or one write
  base::Duration Idle = std::chrono::minutes(2);       ///< between requests
  size_t HeaderBytes = 64 << 10;
  size_t BodyBytes = 1 << 20;

  /// Of connections, and of handlers at work. One connection too many displaces the oldest that is
  /// not waiting for an answer, so that slow clients can use up neither descriptors nor places.
  size_t Concurrency = 128;
};

struct ServerOptions {
  base::IPAddress Address;  ///< 0.0.0.0 and :: each take both families
  uint16_t Port = 0;
  std::string TLSCertFile;  ///< empty for plain HTTP
  std::string TLSKeyFile;
  std::map<std::string, std::string> Headers;  ///< added to every response
  httpserver::Limits Limits;
};

/// The system's one HTTP server: HTTP/1.1 and HTTP/2, the latter also unencrypted with prior
/// knowledge. It serves until it is destroyed.
class Server {
 public:
  static Result<std::unique_ptr<Server>> Listen(ServerOptions options, Handler handler);
  virtual ~Server() = default;
};

}  // namespace marrowgate::httpserver
