/*
 * Builds requests around a parsed URL and edits their headers, and separately turns header text
 * into a map.
 */
#include "http/httpclient/request.h"

#include "base/bytes.h"
#include "base/text.h"

namespace marrowgate::httpclient {

void Request::SetHeader(std::string_view name, std::string_view value) {
  // Erasing before appending moves a replaced header to the end of the list.
  std::erase_if(headers_, [&](const auto& header) { return base::EqualFold(header.first, name); });
  headers_.emplace_back(name, value);
}

void Request::SetBasicAuth(std::string_view username, std::string_view password) {
  const std::string pair = fmt::format("{}:{}", username, password);
  SetHeader("Authorization", "Basic " + base::EncodeBase64(base::AsBytes(pair)));
}

Result<Request> NewRequest(std::string_view method, std::string_view url, std::string_view body) {
  Request request;
  ASSIGN_OR_RETURN(request.url_, ParseURL(url));
  request.method_ = method;
  request.body_ = body;
  return request;
}

std::map<std::string, std::string> FromString(std::string_view text) {
  std::map<std::string, std::string> headers;
  for (const std::string_view item : base::Split(text, ',')) {
    // Cutting at the first sign keeps later ones in the value: "d=NA==" gives "NA==". Spaces stay,
    // and a repeated name takes its last value.
    if (const size_t equals = item.find('='); equals != item.npos) {
      headers[std::string(item.substr(0, equals))] = item.substr(equals + 1);
    }
  }
  return headers;
}

}  // namespace marrowgate::httpclient
