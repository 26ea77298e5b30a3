/*
 * Puts credentials into a request's headers, by an AWS signature, an API key or basic
 * authentication. For AWS it builds a canonical text of the method, path, query and headers,
 * hashes it, and signs the hash with a key derived from the secret. The server rebuilds the same
 * text, so a difference of one byte, or a signed header changed afterwards, makes it refuse the
 * request.
 */
#include "http/httpclient/auth.h"

#include <algorithm>
#include <array>

#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "base/bytes.h"
#include "base/text.h"
#include "base/time_text.h"

namespace marrowgate::httpclient {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
// Stands where the hash of the body would be, both in the header and in the canonical text, and
// the two must agree. The signature thus says nothing about the body.
constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";

using Digest = std::array<uint8_t, SHA256_DIGEST_LENGTH>;

Digest Sha256(std::string_view text) {
  Digest digest{};
  SHA256(base::AsBytes(text).data(), text.size(), digest.data());
  return digest;
}

Digest Hmac(base::ByteView key, std::string_view text) {
  Digest digest{};
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), base::AsBytes(text).data(),
       text.size(), digest.data(), nullptr);
  return digest;
}

// The service leaves the scheme's own port out of the host that it checks.
std::string_view SignedHost(const URL& url) {
  const std::string_view port = url.Scheme == "https" ? ":443" : ":80";
  std::string_view host = url.Authority;
  // For https, "host:443" becomes "host", while "host:8443" and, under http, "host:443" stay
  // whole.
  if (host.ends_with(port)) host.remove_suffix(port.size());
  return host;
}

std::string CanonicalQuery(std::string_view query) {
  if (query.empty()) return {};
  std::vector<std::pair<std::string, std::string>> parameters;
  for (const std::string_view item : base::Split(query, '&')) {
    const std::string_view name = item.substr(0, item.find('='));
    // The minimum keeps the start inside an item without "=": "flag" has the name "flag" and an
    // empty value, and is written as "flag=". Only the first "=" divides, so "a=b=c" has the value
    // "b=c".
    const std::string_view value = item.substr(std::min(name.size() + 1, item.size()));
    parameters.emplace_back(Escape(name, "%"), Escape(value, "%"));
  }
  // The scheme orders parameters by their escaped form, so sorting has to follow the escaping.
  // "b=2&a=1" becomes "a=1&b=2".
  std::ranges::sort(parameters);
  std::vector<std::string> items;
  for (const auto& [name, value] : parameters) items.push_back(name + "=" + value);
  return base::Join(items, "&");
}

void SignForAws(Request& request, const AuthParams& params, base::Time now) {
  const URL& url = request.Url();
  const std::string time = base::FormatUtc(now, "%Y%m%dT%H%M%SZ");
  // These four headers are set before the headers are collected, so that the signature covers
  // them.
  request.SetHeader("Host", SignedHost(url));
  request.SetHeader("Content-Type", "application/json");
  request.SetHeader("X-Amz-Content-Sha256", kUnsignedPayload);
  request.SetHeader("X-Amz-Date", time);

  // The map gives the lower-case names in sorted order, as the scheme demands. Its values are
  // views into the request, which must not change until the lines are built.
  std::map<std::string, std::string_view> headers;
  for (const auto& [name, value] : request.Headers()) headers[base::ToLower(name)] = value;
  // A value left from an earlier signing is replaced below, so a signature over it could not be
  // verified.
  headers.erase("authorization");
  std::string lines;
  std::vector<std::string_view> names;
  for (const auto& [name, value] : headers) {
    lines += fmt::format("{}:{}\n", name, base::Trim(value));
    names.push_back(name);
  }
  const std::string signedHeaders = base::Join(names, ";");
  // Each header line ends with its own line break, so the break after them makes the blank line
  // that the scheme expects. An empty path is signed as "/".
  const std::string canonical = fmt::format(
      "{}\n{}\n{}\n{}\n{}\n{}", request.Method(), url.Path.empty() ? "/" : Escape(url.Path, "/"),
      CanonicalQuery(url.Query), lines, signedHeaders, kUnsignedPayload);

  const std::string day = time.substr(0, 8);
  Digest key = Hmac(base::AsBytes("AWS4" + params.AWSSecretKey), day);
  const std::array<std::string_view, 3> steps = {params.AWSRegion, "aoss", "aws4_request"};
  // Each result is the key for the next step, so the order of day, region, service and terminator
  // is part of the key. The scope below repeats it.
  for (const std::string_view step : steps) key = Hmac(key, step);
  const std::string scope = day + "/" + base::Join(steps, "/");
  const Digest signature = Hmac(key, fmt::format("{}\n{}\n{}\n{}", kAlgorithm, time, scope,
                                                 base::EncodeHex(Sha256(canonical))));
  request.SetHeader(
      "Authorization",
      fmt::format("{} Credential={}/{}, SignedHeaders={}, Signature={}", kAlgorithm,
                  params.AWSAccessKey, scope, signedHeaders, base::EncodeHex(signature)));
}

}  // namespace

// If no set of credentials is complete, such as a user name without a password, the request stays
// as it was and no error is reported.
void ApplyRequestAuth(Request& request, const AuthParams& params, base::Time now) {
  if (params.IsAWSAuth()) {
    SignForAws(request, params, now);
  } else if (!params.APIKey.empty()) {
    request.SetHeader("Authorization", "ApiKey " + params.APIKey);
  } else if (!params.Username.empty() && !params.Password.empty()) {
    request.SetBasicAuth(params.Username, params.Password);
  }
}

}  // namespace marrowgate::httpclient
