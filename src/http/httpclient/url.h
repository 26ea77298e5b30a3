#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace marrowgate::httpclient {

/// An address that has passed the guard.
struct URL {
  /// Without the fragment, which is never sent.
  std::string String() const;

  std::string Scheme;     ///< "http", "https", or empty in a relative reference
  std::string Authority;  ///< host and port, as written
  std::string HostName;   ///< as the client will read it: no port, no brackets, numbers dotted
  std::string Path;       ///< still escaped
  std::string Query;
};

/// The guard on every address that the system sends to. It refuses credentials, schemes other than
/// HTTP and HTTPS, link-local addresses and the cloud metadata service. Names are not resolved.
Result<URL> ParseURL(std::string_view text);

/// "https://" or "http://", the address and the path.
std::string MakeURL(bool tls, std::string_view address, std::string_view path = "");

/// Percent-encodes all but the unreserved characters of RFC 3986 and those in `keep`.
std::string Escape(std::string_view text, std::string_view keep = "");

}  // namespace marrowgate::httpclient
