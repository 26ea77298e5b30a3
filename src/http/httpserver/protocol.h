#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/httpserver/server.h"

// The two protocols know nothing of sockets: they turn bytes into requests and responses into
// bytes. All calls come from the server's one thread.
namespace marrowgate::httpserver {

/// What a connection is waiting for, which decides its time limit.
enum class Phase { Idle, Header, Body, Handler, Finished };

class Protocol {
 public:
  /// Takes a whole request. `exchange` names it in the `Respond` that must follow, later.
  using Dispatch = std::function<void(int exchange, Result<Request> request)>;

  virtual ~Protocol() = default;
  virtual void Receive(std::string_view bytes) = 0;
  virtual void Respond(int exchange, const Response& response) = 0;

  /// The next bytes to send; empty if there are none for now.
  virtual std::string TakeOutput() = 0;
  virtual Phase CurrentPhase() const = 0;

  /// Whether it can take more bytes without their piling up.
  virtual bool WantsInput() const = 0;
};

/// A request that cannot be served is dispatched as an error, whose cause is one of these or none.
inline constexpr std::errc kHeaderTooLarge = std::errc::argument_list_too_long;
inline constexpr std::errc kBodyTooLarge = std::errc::message_size;

inline Failure Refusal(std::errc cause) { return Fail(Error("too large", make_error_code(cause))); }

std::unique_ptr<Protocol> NewHttp1(const Limits& limits, Protocol::Dispatch dispatch);
std::unique_ptr<Protocol> NewHttp2(const Limits& limits, Protocol::Dispatch dispatch);

}  // namespace marrowgate::httpserver
