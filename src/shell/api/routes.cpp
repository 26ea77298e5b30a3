/*
 * Serves the API from one table of routes. A request passes the path lookup, the credentials and
 * the method in that order before its handler runs, and the first that fails settles the answer.
 * `RunHTTPServer` gives the server its own copies of the configuration and services. What the
 * services refer to stays shared with the program, so a readiness probe sees the flag's current
 * value.
 */
#include "shell/api/routes.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "metrics/page.h"
#include "shell/api/handlers.h"

namespace marrowgate::api {
namespace {

using httpserver::Request;
using httpserver::Response;

Response Metrics(const Call& call) {
  return metrics::ServePage(call.Services.Metrics.Gather(), call.Request);
}
Response Liveness(const Call&) { return {200, "200 - Live!"}; }
Response Readiness(const Call& call) {
  return call.Services.Ready ? Response{200, "200 - Ready!"} : Response{500, "500 - Not ready!"};
}

struct Route {
  std::string_view Path;
  std::string_view Method;  // empty for any
  Response (*Handle)(const Call&);
};

// Paths match whole, and the lookup takes the first match, so a second row with the same path and
// another method would not be reached.
constexpr Route kRoutes[] = {
    {"/metrics", "", Metrics},
    {"/readyz", "GET", Readiness},
    {"/livez", "GET", Liveness},
    {"/api/v1/snmp/apply-definitions", "POST", ApplyDefinitions},
    {"/api/v1/snmp/rediscover-device", "POST", RediscoverDevice},
    {"/support-bundle", "POST", SupportBundle},
};

// Digests are compared, so that the time tells neither how much matched nor the length.
bool SameSecret(std::string_view given, std::string_view expected) {
  const auto digest = [](std::string_view text) {
    std::array<uint8_t, SHA256_DIGEST_LENGTH> sum;
    SHA256(base::AsBytes(text).data(), text.size(), sum.data());
    return sum;
  };
  return CRYPTO_memcmp(digest(given).data(), digest(expected).data(), SHA256_DIGEST_LENGTH) == 0;
}

bool CheckAuth(const Conf& conf, const Request& request) {
  if (!conf.BasicAuthEnable) return true;
  const auto [username, password] = request.BasicAuth().value_or(std::pair("", ""));
  // Both comparisons run whatever the first one gives. With `rightUser` on the left of `&&`, a
  // wrong name would skip the password and answer sooner.
  const bool rightUser = SameSecret(username, conf.BasicAuthUsername);
  return SameSecret(password, conf.BasicAuthPassword) && rightUser;
}

Response Serve(const Conf& conf, const Services& services, const Request& request) {
  const auto route = std::ranges::find(kRoutes, request.Path(), &Route::Path);
  if (route == std::end(kRoutes)) return Response::Problem(404, "404 page not found");
  // Credentials come before the method, so a wrong method without them gets 401 and not 405.
  if (!CheckAuth(conf, request))
    return {401, "401 - Unauthorized", {{"WWW-Authenticate", "Basic"}}};
  if (!route->Method.empty() && request.Method != route->Method) {
    return {405, fmt::format("Sorry, only {} method is supported.", route->Method)};
  }
  // `CheckAuth` has passed by now, so basic authentication being on means that the credentials
  // matched.
  return route->Handle({request, services, conf.BasicAuthEnable});
}

}  // namespace

Result<std::unique_ptr<httpserver::Server>> RunHTTPServer(const Conf& conf, Services services) {
  // Checked before the cast below, which would turn 65536 into 0.
  if (conf.Port > UINT16_MAX) return Fail("JZ_API_PORT: invalid port {}", conf.Port);
  httpserver::ServerOptions options{base::IPAddress::Parse(conf.IP).value(),
                                    static_cast<uint16_t>(conf.Port)};
  if (conf.TLSEnable) {
    options.TLSCertFile = conf.TLSCertFile;
    options.TLSKeyFile = conf.TLSKeyFile;
    // 365 days of 86400 seconds, the unit of `max-age`.
    options.Headers["Strict-Transport-Security"] = "max-age=31536000";
  }
  // Renamed before the lambda copies the services, so that handlers log under this name too.
  services.Logger = services.Logger.Named("httpserver");
  const auto serve = [conf, services](const Request& request) {
    return Serve(conf, services, request);
  };
  ASSIGN_OR_RETURN(auto server, httpserver::Server::Listen(std::move(options), serve));
  for (const Route& route : kRoutes)
    services.Logger.Info("endpoint exposed", {{"url", conf.Url(route.Path)}});
  return server;
}

}  // namespace marrowgate::api
