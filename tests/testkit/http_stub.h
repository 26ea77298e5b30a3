#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/guarded.h"

namespace marrowgate::testkit {

struct HttpRequest {
  /// Whatever the case of the name; "(absent)" if there is none.
  std::string Header(std::string_view name) const;

  std::string Method;
  std::string Target;                          ///< path and query, as sent
  std::map<std::string, std::string> Headers;  ///< by lower-case name
  std::string Body;
  std::string ClientName;  ///< the common name of the client's certificate
};

enum class HttpFault : uint8_t {
  None,
  Stall,    ///< answers only after `Release`
  Reset,    ///< resets the connection instead of answering
  Close,    ///< closes it instead of answering
  CutBody,  ///< closes it before the announced end of the body
};

struct HttpReply {
  int Status = 200;
  std::string Body;
  std::map<std::string, std::string> Headers;
  HttpFault Fault = HttpFault::None;
};

struct HttpStubOptions {
  bool Tls = false;  ///< with the server certificate of `TestCertificates`
  bool RequireClientCertificate = false;
  bool OnlyTls12 = false;
  bool KeepRequests = true;
};

/// A scriptable HTTP/1.1 server on a loopback port of its own. It listens from its construction.
class HttpStub {
 public:
  /// Called for one request at a time, so its state needs no lock unless the test reads it too.
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  /// Without a handler every answer is an empty 200.
  explicit HttpStub(Handler handler = {}, HttpStubOptions options = {});
  ~HttpStub() { Stop(); }

  uint16_t Port() const { return port_; }
  std::string Address() const;  ///< "127.0.0.1:port"
  std::string Url(std::string_view path = "") const;

  /// Those that the handler has seen, in order.
  std::vector<HttpRequest> Requests() const { return *requests_.Lock(); }
  [[nodiscard]] bool WaitForRequests(size_t count) const;
  int Connections() const { return connections_; }

  /// Ends every stall, present and future.
  void Release();

  /// Dies, breaking all connections, and comes back on the same port.
  void Stop() { acceptor_ = {}; }
  void Start();

 private:
  void Serve(const std::stop_token& stop, int socket);
  HttpReply Handle(HttpRequest request);

  const Handler handler_;
  const HttpStubOptions options_;
  const uint16_t port_;
  base::Guarded<std::vector<HttpRequest>> requests_;
  std::atomic<size_t> handled_ = 0;
  std::atomic<int> connections_ = 0;
  std::mutex handlerMutex_;
  std::mutex stallMutex_;
  std::condition_variable_any stallEnded_;
  bool released_ = false;
  std::jthread acceptor_;
};

}  // namespace marrowgate::testkit
