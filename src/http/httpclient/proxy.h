#pragma once

#include <string>

#include "base/process.h"
#include "http/httpclient/url.h"

namespace marrowgate::httpclient {

/// Which proxy serves which address. By default there is none.
struct ProxySettings {
  /// HTTP_PROXY, HTTPS_PROXY and NO_PROXY, or else their lower-case forms.
  static ProxySettings From(const base::Environment& environment);

  /// Empty for a direct connection, which this machine's own addresses always get.
  std::string For(const URL& url) const;

  std::string Http;
  std::string Https;
  std::string Exceptions;
};

}  // namespace marrowgate::httpclient
