/*
 * Splits a URL into its parts and decides whether requests may go to it. ParseURL first cuts the
 * text with SplitReference, then checks for credentials and scheme, and last has libcurl read the
 * host, so the first failing check decides the message. The host is reduced to one plain spelling
 * before it is compared with the forbidden names and address ranges. Relative references pass
 * without a host.
 */
#include "http/httpclient/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <memory>

#include <curl/curl.h>

#include "base/ip_address.h"
#include "base/text.h"

namespace marrowgate::httpclient {
namespace {

constexpr std::string_view kMetadataHost = "metadata.google.internal";

// Setting bit 0x20 maps capitals to small letters. The neighbours of the capitals stay outside:
// '@' becomes '`' and '[' becomes '{'.
bool IsLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool IsScheme(std::string_view text) {
  return !text.empty() && IsLetter(text[0]) && std::ranges::all_of(text, [](char c) {
    return IsLetter(c) || base::IsDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// Removes and returns the text before the first of `stops`.
std::string_view TakeUntil(std::string_view& text, std::string_view stops) {
  // If none of the stops occurs, the search gives npos and the whole text is taken.
  const std::string_view taken = text.substr(0, text.find_first_of(stops));
  text.remove_prefix(taken.size());
  return taken;
}

Result<URL> SplitReference(std::string_view text) {
  if (std::ranges::any_of(text, [](unsigned char c) { return c < ' ' || c == 0x7f; })) {
    return Fail("invalid control character in URL");
  }
  URL url;
  text = TakeUntil(text, "#");
  if (const size_t end = text.find_first_of(":/?"); end != text.npos && text[end] == ':') {
    if (!IsScheme(text.substr(0, end))) return Fail("missing protocol scheme");
    url.Scheme = base::ToLower(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    url.Authority = TakeUntil(text, "/?");
  }
  // The percent sign is kept so that existing escapes are not encoded twice: "/a b%2F" becomes
  // "/a%20b%2F".
  url.Path = Escape(TakeUntil(text, "?"), "/%!$&'()*+,;=:@[]");
  if (!text.empty()) url.Query = text.substr(1);
  return url;
}

// The client library's own parser reads the host, so that the guard judges what will be dialled.
Result<std::string> ReadHostName(const std::string& authority) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  // The fixed scheme only makes the text a complete URL for the parser; it has no effect on the
  // host. A malformed port fails here too.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, ("http://" + authority).c_str(), 0);
  if (code == CURLUE_OK) code = curl_url_get(url.get(), CURLUPART_HOST, &host, CURLU_PUNYCODE);
  if (code != CURLUE_OK) return Fail("{}", base::ToLower(curl_url_strerror(code)));
  std::string name = base::ToLower(host);
  curl_free(host);
  if (name.starts_with('[')) return name.substr(1, name.size() - 2);
  // A final dot names the same host, so it must not get past the comparison with the metadata
  // name.
  if (name.ends_with('.')) name.pop_back();
  // This accepts decimal, octal and hexadecimal numbers in one to four parts: "0251.0376.1"
  // becomes 169.254.0.1. The result is in network byte order, hence ntohl.
  if (in_addr number{}; inet_aton(name.c_str(), &number) != 0) {  // 0xA9FEA9FE and the like
    return base::IPAddress::FromNumber(ntohl(number.s_addr), 4).String();
  }
  return name;
}

bool IsLinkLocal(std::string_view hostName) {
  const auto parsed = base::IPAddress::Parse(hostName);
  if (!parsed) return false;
  const base::IPAddress address = parsed->Unmapped();
  const base::ByteView b = address.Bytes();
  if (address.Is4()) return (b[0] == 169 && b[1] == 254) || (b[0] == 224 && b[1] == 0 && b[2] == 0);
  // The mask 0xc0 keeps the top two bits, so fe80 to febf match and fec0 does not. For multicast
  // the low four bits are the scope, and 2 is link-local: ff12 matches, ff05 does not.
  return (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) || (b[0] == 0xff && (b[1] & 0x0f) == 2);
}

}  // namespace

std::string URL::String() const {
  std::string text = Scheme.empty() ? Path : fmt::format("{}://{}{}", Scheme, Authority, Path);
  return Query.empty() ? text : text + "?" + Query;
}

Result<URL> ParseURL(std::string_view text) {
  if (text.empty()) return Fail("invalid url");
  ASSIGN_OR_RETURN(URL url, SplitReference(text), "parse url");
  if (base::Contains(url.Authority, "@")) return Fail("user in url not allowed");
  if (url.Scheme.empty() && url.Authority.empty()) return url;
  // This also refuses "//example.org/x", which has a host but an empty scheme.
  if (url.Scheme != "http" && url.Scheme != "https") {
    return Fail("unsupported url scheme {}", base::Quote(url.Scheme));
  }
  if (url.Authority.empty()) return url;
  ASSIGN_OR_RETURN(url.HostName, ReadHostName(url.Authority), "parse {}",
                   base::Quote(url.Authority));
  if (url.HostName == kMetadataHost || IsLinkLocal(url.HostName)) {
    return Fail("url host is not allowed");
  }
  return url;
}

std::string MakeURL(bool tls, std::string_view address, std::string_view path) {
  return fmt::format("{}://{}{}", tls ? "https" : "http", address, path);
}

std::string Escape(std::string_view text, std::string_view keep) {
  std::string escaped;
  for (const char c : text) {
    if (IsLetter(c) || base::IsDigit(c) || base::Contains("-._~", {&c, 1}) ||
        base::Contains(keep, {&c, 1})) {
      escaped += c;
    } else {
      // The cast keeps bytes above 0x7f positive: 0xC3 gives "%C3", where a signed char would
      // print a minus sign.
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return escaped;
}

}  // namespace marrowgate::httpclient
