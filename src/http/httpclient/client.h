#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/guarded.h"
#include "http/httpclient/proxy.h"
#include "http/httpclient/request.h"
#include "http/httpclient/tls_config.h"

namespace marrowgate::httpclient {

struct Response {
  bool Successful() const { return Status >= 200 && Status <= 299; }

  int Status = 0;
  std::string Body;
  std::string Location;  ///< absolute; only in a redirection
};

struct ClientOptions {
  TlsConfig Tls;
  base::Duration Timeout{};  ///< for a whole exchange; zero is none
  ProxySettings Proxy = ProxySettings::From(base::ReadEnvironment());
};

class Session;

/// The system's one HTTP client. Any number of threads may use it at once; connections are kept
/// alive and reused.
class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();

  /// Sends the request and reads the whole answer; any status is a success. Redirections are
  /// followed, through the guard, unless they would turn the request into a GET and lose its body.
  ///
  /// A failure is `timed_out`, `operation_canceled` after `stop`, `bad_message` if the answer broke
  /// off in its body, or has no cause. Its message holds "EOF" if the peer just hung up.
  Result<Response> Do(const Request& request, const std::stop_token& stop = {}) const;

 private:
  Result<Response> Exchange(const Request& request, const std::stop_token& stop) const;

  const ClientOptions options_;
  mutable base::Guarded<std::vector<std::unique_ptr<Session>>> idle_;
};

}  // namespace marrowgate::httpclient
