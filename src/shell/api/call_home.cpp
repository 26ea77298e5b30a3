/*
 * Sends usage figures from the API's own metrics page to the call home address. Each report
 * fetches the page over HTTP, as an outside client would, turns it into JSON documents and posts
 * them, and the first failing step ends that report. One client serves both requests and all
 * reports, so a key pair that cannot be loaded ends the service at the start.
 */
#include "shell/api/call_home.h"

#include "base/json.h"
#include "base/thread.h"
#include "http/httpclient/client.h"
#include "metrics/documents.h"

namespace marrowgate::api {
namespace {

constexpr std::chrono::hours kPeriod(24);

Result<httpclient::ClientOptions> buildHTTPTransport(const Conf& conf) {
  httpclient::ClientOptions options;
  if (conf.TLSEnable) {
    options.Proxy = {};
    RETURN_IF_ERROR(options.Tls.LoadKeyPair(conf.TLSCertFile, conf.TLSKeyFile));
  }
  return options;
}

Result<> CallHome(const httpclient::Client& client, const Conf& conf, const std::stop_token& stop) {
  const auto send = [&](httpclient::Request& request) -> Result<std::string> {
    request.SetHeader("Content-Type", "application/json");
    ASSIGN_OR_RETURN(httpclient::Response response, client.Do(request, stop));
    // Only 200 counts as success, so an answer of 201 or 204 also fails the report.
    if (response.Status != 200) {
      return Fail("response status code is {} - resp body - {}", response.Status, response.Body);
    }
    return std::move(response.Body);
  };

  ASSIGN_OR_RETURN(auto fetch, httpclient::NewRequest("GET", conf.Url("/metrics")));
  // The API checks credentials on its metrics page as on its other routes.
  if (conf.BasicAuthEnable) fetch.SetBasicAuth(conf.BasicAuthUsername, conf.BasicAuthPassword);
  ASSIGN_OR_RETURN(const std::string page, send(fetch));

  const boost::json::array documents = metrics::GetMetricsDocuments(page, logger::Global());
  if (documents.empty()) return Fail("no metrics documents created");
  ASSIGN_OR_RETURN(const std::string body, base::MarshalJson(documents));
  ASSIGN_OR_RETURN(auto post, httpclient::NewRequest("POST", conf.CallHomeURL, body));
  post.SetHeader("X-API-Key", conf.CallHomeAPIKey);
  RETURN_IF_ERROR(send(post));
  return {};
}

}  // namespace

void RunCallHomeService(const std::stop_token& stop, const Conf& conf, const logger::Logger& log) {
  if (!conf.CallHomeEnable) return log.Info("[call-home]: disabled");
  const auto transport = buildHTTPTransport(conf);
  if (!transport) {
    return log.Error("[call-home]: configuration failure",
                     {{"code", "call-home/config-error"}, {"reason", transport.error()}});
  }
  const httpclient::Client client(*transport);
  (void)CallHome(client, conf, stop);
  // The ticker starts after the first report. A failed report is not tried again before the next
  // tick.
  for (base::Ticker ticker(kPeriod); ticker.Wait(stop);) (void)CallHome(client, conf, stop);
}

}  // namespace marrowgate::api
