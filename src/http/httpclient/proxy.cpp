/*
 * Picks the proxy for a URL: none for loopback or all-zero hosts, otherwise the one that the
 * environment names for its scheme.
 */
#include "http/httpclient/proxy.h"

#include "base/ip_address.h"
#include "base/text.h"

namespace marrowgate::httpclient {
namespace {

bool IsThisMachine(const std::string& hostName) {
  const auto parsed = base::IPAddress::Parse(hostName);
  if (!parsed) return hostName == "localhost";
  const base::IPAddress address = parsed->Unmapped();
  return address.Number() == 0 ||
         (address.Is4() ? address.Bytes()[0] == 127 : address.Number() == 1);
}

}  // namespace

ProxySettings ProxySettings::From(const base::Environment& environment) {
  const auto read = [&](const std::string& name) -> std::string {
    // A variable set to empty counts as unset, so the lower-case form is still tried.
    for (const std::string& form : {name, base::ToLower(name)}) {
      const auto found = environment.find(form);
      if (found != environment.end() && !found->second.empty()) return found->second;
    }
    return {};
  };
  return {.Http = read("HTTP_PROXY"), .Https = read("HTTPS_PROXY"), .Exceptions = read("NO_PROXY")};
}

std::string ProxySettings::For(const URL& url) const {
  if (IsThisMachine(url.HostName)) return {};
  return url.Scheme == "https" ? Https : Http;
}

}  // namespace marrowgate::httpclient
