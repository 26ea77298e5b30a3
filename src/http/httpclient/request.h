#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "http/httpclient/url.h"

namespace marrowgate::httpclient {

/// A request whose address has passed the guard. Only `NewRequest` makes one.
class Request {
 public:
  using HeaderList = std::vector<std::pair<std::string, std::string>>;

  const std::string& Method() const { return method_; }
  const URL& Url() const { return url_; }
  const HeaderList& Headers() const { return headers_; }
  std::string_view Body() const { return body_; }

  /// Replaces any header of that name, whatever its case.
  void SetHeader(std::string_view name, std::string_view value);
  void SetBasicAuth(std::string_view username, std::string_view password);

 private:
  friend Result<Request> NewRequest(std::string_view, std::string_view, std::string_view);
  Request() = default;

  std::string method_;
  URL url_;
  HeaderList headers_;
  std::string_view body_;
};

/// The body is borrowed, not copied: it must outlive the request.
Result<Request> NewRequest(std::string_view method, std::string_view url,
                           std::string_view body = {});

/// Reads a list of headers, "name=value,name=value". Items without "=" are ignored.
std::map<std::string, std::string> FromString(std::string_view text);

}  // namespace marrowgate::httpclient
