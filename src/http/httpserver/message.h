#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace marrowgate::httpserver {

struct Request {
  /// Both are percent-decoded. An absent parameter is empty.
  std::string Path() const;
  std::string Query(std::string_view name) const;

  /// The first of that name, which is given in lower case; empty if there is none.
  std::string_view Header(std::string_view name) const;

  /// The user name and the password of basic authentication.
  std::optional<std::pair<std::string, std::string>> BasicAuth() const;

  std::string Method;
  std::string Target;
  std::map<std::string, std::string, std::less<>> Headers;
  std::string Body;
  std::stop_token Stop;  ///< stopped when the server is
};

struct Response {
  /// A line of text, marked so that no browser reads it as anything else.
  static Response Problem(int status, std::string_view text);

  int Status = 200;
  std::string Body;
  std::map<std::string, std::string> Headers;

  /// Called, on the server's own thread, if the connection fails before the body is out.
  std::function<void(const Error&)> OnWriteFailure;
};

/// It runs on a thread of its own for each request, and may block.
using Handler = std::function<Response(const Request&)>;

}  // namespace marrowgate::httpserver
