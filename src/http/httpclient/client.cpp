#include "http/httpclient/client.h"

#include "base/text.h"
#include "http/httpclient/session.h"

namespace marrowgate::httpclient {
namespace {

constexpr int kMaxRedirects = 10;

bool ShouldFollow(const Request& request, const Response& response) {
  if (response.Location.empty()) return false;
  if (response.Status == 307 || response.Status == 308) return true;
  return response.Status >= 301 && response.Status <= 303 &&
         (request.Method() == "GET" || request.Method() == "HEAD");
}

// Any header may hold a credential, so they follow neither to another host nor out of TLS.
Result<Request> Redirect(const Request& request, const std::string& location) {
  ASSIGN_OR_RETURN(Request next, NewRequest(request.Method(), location, request.Body()));
  const bool trusted = next.Url().HostName == request.Url().HostName &&
                       (next.Url().Scheme == "https" || request.Url().Scheme == "http");
  for (const auto& [name, value] : request.Headers()) {
    if (base::EqualFold(name, "Content-Type") || (trusted && !base::EqualFold(name, "Host"))) {
      next.SetHeader(name, value);
    }
  }
  return next;
}

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)) {}

Client::~Client() = default;

Result<Response> Client::Do(const Request& request, const std::stop_token& stop) const {
  Request current = request;
  for (int redirects = 0; redirects < kMaxRedirects; ++redirects) {
    URL shown = current.Url();
    shown.Query.clear();  // that of a pre-signed address is a secret
    ASSIGN_OR_RETURN(Response response, Exchange(current, stop), "{} {}", current.Method(),
                     base::Quote(shown.String()));
    if (!ShouldFollow(current, response)) return response;
    ASSIGN_OR_RETURN(current, Redirect(current, response.Location), "following a redirect");
  }
  return Fail("stopped after {} redirects", kMaxRedirects);
}

Result<Response> Client::Exchange(const Request& request, const std::stop_token& stop) const {
  // The library would guess a scheme, or take the path for the host, and so get past the guard.
  if (request.Url().Scheme.empty()) return Fail("unsupported protocol scheme \"\"");
  if (request.Url().Authority.empty()) return Fail("no host in request URL");

  std::unique_ptr<Session> session;
  if (const auto idle = idle_.Lock(); !idle->empty()) {
    session = std::move(idle->back());
    idle->pop_back();
  }
  if (!session) session = std::make_unique<Session>(options_);
  Result<Response> response = session->Exchange(request, stop);
  idle_.Lock()->push_back(std::move(session));
  return response;
}

}  // namespace marrowgate::httpclient
