/*
 * Supplies the two halves of a node's health check: one function builds a GET for the node's root,
 * the other judges the result. NewHealthcheckManager hands both to the HTTP output.
 */
#include "outputs/search/health_check.h"

namespace marrowgate::search {
namespace {

Result<httpclient::Request> BuildHealthCheck(const Cluster& cluster, std::string_view address) {
  ASSIGN_OR_RETURN(httpclient::Request request, cluster.NewRequest("GET", address, ""),
                   "error while creating a new request");
  return request;
}

// A body that could not be read is also a failed response, so it has to be tested before the
// general case. Any status but 200 is an error, with the colon left out when the body is empty.
Result<> ResolveHealthCheck(const Result<httpclient::Response>& response) {
  if (!response && response.error().Is(std::errc::bad_message)) {
    return Wrap(response.error(), "error while reading response body");
  }
  if (!response) return Wrap(response.error(), "error while performing request");
  if (response->Status == 200) return {};
  return Fail("unexpected healthcheck status code {}{}{}", response->Status,
              response->Body.empty() ? "" : ": ", response->Body);
}

}  // namespace

// bind_front stores a copy of the cluster, so the caller's object may go away.
httpoutput::HealthCheckManager NewHealthcheckManager(const Cluster& cluster) {
  return {std::bind_front(BuildHealthCheck, cluster), ResolveHealthCheck};
}

}  // namespace marrowgate::search
