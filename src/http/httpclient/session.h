#pragma once

#include <array>
#include <memory>

#include <curl/curl.h>

#include "http/httpclient/client.h"

namespace marrowgate::httpclient {

/// The libcurl handles for one exchange at a time, with the connections that they keep alive.
class Session {
 public:
  /// The options must outlive the session.
  explicit Session(const ClientOptions& options);

  Result<Response> Exchange(const Request& request, const std::stop_token& stop);

 private:
  template <typename T>
  void Set(CURLoption option, T value) {
    curl_easy_setopt(easy_.get(), option, value);
  }

  void SetTransport(const URL& url);
  void SetMessage(const Request& request);
  CURLcode Perform(const std::stop_token& stop);
  Error Describe(CURLcode code, bool answered) const;

  const ClientOptions& options_;
  std::array<char, CURL_ERROR_SIZE> detail_{};
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_{nullptr, curl_multi_cleanup};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{nullptr, curl_easy_cleanup};
};

}  // namespace marrowgate::httpclient
