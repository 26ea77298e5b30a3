/*
 * Decodes what a handler reads from a request, on demand and from the raw target and headers, so
 * nothing decoded is stored. Separators are looked for before percent-decoding, and an escaped one
 * therefore stays part of its value.
 */
#include "http/httpserver/message.h"

#include "base/bytes.h"
#include "base/text.h"

namespace marrowgate::httpserver {
namespace {

std::string Unescape(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // In "a%" nothing follows the sign, so the text to decode is empty, and the check for
    // emptiness keeps front() from reading it. A sign that starts no valid escape is kept as it
    // stands.
    const auto escaped = text[i] == '%' ? base::DecodeHex(text.substr(i + 1, 2)) : std::nullopt;
    if (escaped && !escaped->empty()) {
      plain += static_cast<char>(escaped->front());
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// What stands before the first separator, and what follows it.
std::pair<std::string_view, std::string_view> Cut(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  return {text.substr(0, at), at == text.npos ? "" : text.substr(at + 1)};
}

}  // namespace

std::string Request::Path() const { return Unescape(Cut(Target, '?').first); }

std::string Request::Query(std::string_view name) const {
  // Plus signs go first, while "%2B" is still escaped and so survives as a plus.
  const std::string query = base::Replace(Cut(Target, '?').second, '+', ' ');
  for (const std::string_view parameter : base::Split(query, '&')) {
    if (const auto [key, value] = Cut(parameter, '='); Unescape(key) == name)
      return Unescape(value);
  }
  return {};
}

std::string_view Request::Header(std::string_view name) const {
  const auto found = Headers.find(name);
  return found == Headers.end() ? std::string_view() : found->second;
}

std::optional<std::pair<std::string, std::string>> Request::BasicAuth() const {
  const auto [scheme, encoded] = Cut(Header("authorization"), ' ');
  const auto decoded = base::DecodeBase64(encoded);
  if (!base::EqualFold(scheme, "Basic") || !decoded || !base::Contains(base::AsText(*decoded), ":"))
    return {};
  // Cut at the first colon, "a:b:c" gives user "a" and password "b:c".
  const auto [user, password] = Cut(base::AsText(*decoded), ':');
  return std::pair(std::string(user), std::string(password));
}

Response Response::Problem(int status, std::string_view text) {
  return {status,
          fmt::format("{}\n", text),
          {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}}};
}

}  // namespace marrowgate::httpserver
