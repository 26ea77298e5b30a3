// Links: httpserver
// An input is what a client sends on one connection: HTTP/1.1, or HTTP/2 after its preface.
// However the bytes are cut up on the way, the server sees the same requests, each within the
// limits and each once, and the same ones are refused; a connection never waits for a handler that
// has answered. Only a request that never ends may be refused when it is cut one way and still
// awaited the other.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "http/httpserver/protocol.h"

namespace marrowgate::httpserver {
namespace {

constexpr Limits kLimits = {.HeaderBytes = 1024, .BodyBytes = 4096};

// Why a request is refused may depend on how far the parser had looked when it gave up.
std::string Describe(int exchange, const Result<Request>& request) {
  if (!request) return fmt::format("{} refused", exchange);
  size_t headerBytes = 0;
  std::string text = fmt::format("{} {} {}\n", exchange, request->Method, request->Target);
  for (const auto& [name, value] : request->Headers) {
    headerBytes += name.size() + value.size();
    text += fmt::format("{}: {}\n", name, value);
  }
  if (headerBytes > kLimits.HeaderBytes || request->Body.size() > kLimits.BodyBytes) std::abort();
  return text + request->Body;
}

// The requests that `input` makes, when it comes in pieces of `piece` bytes. As on a socket, the
// next piece is read only when the protocol wants it. HTTP/1.1 is answered after each piece, since
// it waits for the answer; HTTP/2 at the end, so that its streams do not depend on the cut.
std::vector<std::string> Serve(std::string_view input, size_t piece) {
  const bool http2 = input.starts_with("PRI ");
  std::vector<std::string> requests;
  std::deque<std::pair<int, Result<Request>>> waiting;
  std::set<int> unanswered;
  const auto protocol = (http2 ? NewHttp2 : NewHttp1)(kLimits, [&](int exchange, auto request) {
    if (!unanswered.insert(exchange).second) std::abort();
    requests.push_back(Describe(exchange, request));
    waiting.emplace_back(exchange, std::move(request));
  });
  const auto answer = [&] {
    while (!waiting.empty()) {  // an answer to HTTP/1.1 may have the next request dispatched
      auto [exchange, request] = std::move(waiting.front());
      waiting.pop_front();
      unanswered.erase(exchange);
      protocol->Respond(exchange, request ? Response{.Body = request->Target + request->Body}
                                          : Response::Problem(400, "400 Bad Request"));
    }
    while (!protocol->TakeOutput().empty()) {
    }
    if (protocol->CurrentPhase() == Phase::Handler) std::abort();
  };
  for (size_t at = 0; at < input.size() && protocol->WantsInput(); at += piece) {
    protocol->Receive(input.substr(at, piece));
    if (!http2) answer();
  }
  answer();
  return requests;
}

bool Agree(const std::vector<std::string>& whole, const std::vector<std::string>& pieces) {
  const auto [shorter, longer] =
      std::ranges::minmax(whole, pieces, {}, &std::vector<std::string>::size);
  if (!std::ranges::equal(shorter, longer | std::views::take(shorter.size()))) return false;
  return longer.size() == shorter.size() ||
         (longer.size() == shorter.size() + 1 && longer.back().ends_with(" refused"));
}

}  // namespace
}  // namespace marrowgate::httpserver

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace marrowgate;
  const std::string_view input = base::AsText({data, size});
  if (input.size() < 4) return 0;  // the server waits for four bytes before it chooses
  if (!httpserver::Agree(httpserver::Serve(input, input.size()), httpserver::Serve(input, 1)))
    std::abort();
  return 0;
}
