/*
 * Downloads a data set in two requests. A protobuf POST to the service asks for a pre-signed URL,
 * and a plain GET on that URL brings the bytes. The API key goes only with the POST. Failures come
 * back as error results, and Download prefixes them with the step that failed.
 */
#include "enrich/grisolet/document_service.h"

#include <grisolet/document.pb.h>

#include "base/json.h"

namespace marrowgate::grisolet {
namespace {

namespace pb = ::grisolet;

Failure BadStatus(const httpclient::Response& response) {
  return Fail("HTTP status {}", response.Status);
}

// A failure of the Connect protocol is JSON, but a proxy on the way may answer with anything.
Failure ConnectError(const httpclient::Response& response) {
  const auto body = base::ParseJson(response.Body);
  // Gives an empty view if the body is not JSON, is no object, or lacks a string of that name. The
  // view points into `body`, so it must be used before that goes.
  const auto text = [&](std::string_view name) -> std::string_view {
    const auto* member = body && body->is_object() ? body->get_object().if_contains(name) : nullptr;
    return member && member->is_string() ? member->get_string() : std::string_view();
  };
  // A JSON body with the code "unauthenticated" and the message "who?" gives "unauthenticated:
  // who?", while an HTML page sent with 403 gives "HTTP status 403".
  if (text("code").empty()) return BadStatus(response);
  return Fail("{}: {}", text("code"), text("message"));
}

}  // namespace

std::string ResourceName(Resource resource) {
  return pb::Resource_Name(static_cast<pb::Resource>(resource));
}

DocumentServiceClient::DocumentServiceClient(std::string_view baseAddress, std::string apiKey,
                                             base::Duration timeout)
    : apiKey_(std::move(apiKey)), client_({.Timeout = timeout}) {
  while (baseAddress.ends_with('/')) baseAddress.remove_suffix(1);
  procedure_ = fmt::format("{}/grisolet.DocumentService/GetPreSignedUrl", baseAddress);
}

Result<std::string> DocumentServiceClient::Download(Resource resource,
                                                    const std::stop_token& stop) const {
  ASSIGN_OR_RETURN(const std::string url, GetPreSignedUrl(resource, stop),
                   "error getting pre-signed url");
  ASSIGN_OR_RETURN(std::string body, Get(url, stop), "error getting response");
  return body;
}

Result<std::string> DocumentServiceClient::GetPreSignedUrl(Resource resource,
                                                           const std::stop_token& stop) const {
  pb::GetPreSignedUrlRequest question;
  question.set_resource(static_cast<pb::Resource>(resource));
  const std::string body = question.SerializeAsString();
  ASSIGN_OR_RETURN(httpclient::Request request, httpclient::NewRequest("POST", procedure_, body));
  // This type selects the binary encoding of the Connect protocol, to match SerializeAsString
  // above.
  request.SetHeader("Content-Type", "application/proto");
  request.SetHeader("Connect-Protocol-Version", "1");
  request.SetHeader("X-Api-Key", apiKey_);

  ASSIGN_OR_RETURN(const httpclient::Response response, client_.Do(request, stop));
  // A unary Connect call reports success as 200 alone, so any other status is read as an error.
  if (response.Status != 200) return ConnectError(response);
  pb::GetPreSignedUrlResponse answer;
  if (!answer.ParseFromString(response.Body)) return Fail("cannot parse the service's answer");
  return answer.pre_signed_url();
}

Result<std::string> DocumentServiceClient::Get(std::string_view url,
                                               const std::stop_token& stop) const {
  // The signature in the URL grants the access, so no key header is added. The URL is whatever the
  // service answered, and a scheme that the client cannot handle ends as an error here.
  ASSIGN_OR_RETURN(const httpclient::Request request, httpclient::NewRequest("GET", url));
  ASSIGN_OR_RETURN(httpclient::Response response, client_.Do(request, stop));
  if (!response.Successful()) return BadStatus(response);
  // A member is not moved by a plain return, so the explicit move spares a copy of what may be a
  // large body.
  return std::move(response.Body);
}

}  // namespace marrowgate::grisolet
