/*
 * Sends management requests to a cluster and turns the responses into `Answer`s. Each verb goes
 * through `Send`, which has the cluster build the request and puts context on failures; all but
 * `Head` then decode the body. A bad status is not a failure here: a 503 with a JSON object comes
 * back as an `Answer`, and the caller has to check it.
 */
#include "outputs/search/base_client.h"

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"

namespace marrowgate::search {
namespace {

// A peer that just hangs up is most often a TLS port that was sent plain text.
Failure EOFError(const Error& cause) {
  return Fail(
      "{}; please check your TLS configurations to ensure they are correct; find more information "
      "at docs/search.md#end-of-file-errors",
      cause);
}

// A body of `null` counts as an empty object. Arrays, plain values and text that does not parse
// fail, with the status in the message because no `Answer` is left to carry it.
Result<Answer> Decode(const httpclient::Response& response) {
  Result<boost::json::value> body = base::ParseJson(response.Body);
  if (body && body->is_object()) return Answer{response.Status, std::move(body->get_object())};
  if (body && body->is_null()) return Answer{response.Status, {}};
  return Fail("error decoding the answer with status code {}: {}", response.Status,
              body ? "not a JSON object" : body.error().Message());
}

}  // namespace

std::string Answer::Json() const {
  return base::MarshalJson(Body, base::KeyOrder::Sorted).value_or("{}");
}

// A member that is `null` counts as no error. For {"error":[1]} the result is "[1]".
std::string Answer::ErrorJson() const {
  const boost::json::value* error = Body.if_contains("error");
  if (!error || error->is_null()) return {};
  return base::MarshalJson(*error, base::KeyOrder::Sorted).value_or("{}");
}

Failure Answer::Unexpected() const { return Fail("unexpected status code {}: {}", Status, Json()); }

// Needs at least one address. `address_` reads `cluster_`, not the moved-from parameter, and so
// relies on being declared after it.
BaseClient::BaseClient(const Profile& profile, Cluster cluster, httpclient::ClientOptions options,
                       std::stop_token stop)
    : profile_(profile),
      cluster_(std::move(cluster)),
      address_(base::CleanPath(cluster_.Addresses.front())),
      http_(std::move(options)),
      stop_(std::move(stop)) {}

Result<Answer> BaseClient::Get(std::string_view path) const {
  ASSIGN_OR_RETURN(const httpclient::Response response, Send("GET", path));
  Result<Answer> answer = Decode(response);
  // The hint is only logged, together with the raw body; the caller still gets the decoding
  // failure.
  if (!answer && profile_.Client.HintsAtCredentials) {
    logger::Global().Error(
        "error parsing response from OpenSearch. Sometimes this means the username/password is "
        "incorrect.",
        {{"OpenSearchResponse", response.Body}});
  }
  return answer;
}

Result<Answer> BaseClient::Post(std::string_view path, std::string_view body) const {
  // If sending fails, `Decode` is skipped and that failure is passed on.
  return Send("POST", path, body).and_then(Decode);
}

Result<Answer> BaseClient::Put(std::string_view path, std::string_view body) const {
  return Send("PUT", path, body).and_then(Decode);
}

Result<Answer> BaseClient::Delete(std::string_view path) const {
  return Send("DELETE", path).and_then(Decode);
}

// There is no body to decode, so any status is a success.
Result<int> BaseClient::Head(std::string_view path) const {
  ASSIGN_OR_RETURN(const httpclient::Response response, Send("HEAD", path));
  return response.Status;
}

Result<httpclient::Response> BaseClient::Send(std::string_view method, std::string_view path,
                                              std::string_view body) const {
  ASSIGN_OR_RETURN(const httpclient::Request request,
                   cluster_.NewRequest(method, address_, path, body));
  Result<httpclient::Response> response = http_.Do(request, stop_);
  // Recognised by the text of the message alone. This return also skips the context that a PUT
  // would get below.
  if (!response && base::Contains(response.error().Message(), "EOF"))
    return EOFError(response.error());
  return InContext(method == "PUT" ? profile_.Client.Put : "", std::move(response));
}

}  // namespace marrowgate::search
