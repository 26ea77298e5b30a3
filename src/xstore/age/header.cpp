/*
 * Parses and writes the text header of an age file. ParseHeader consumes the file from the front,
 * with each helper shortening the same view, so what is left at the end is the nonce and payload.
 * FormatHeader stops before the MAC, because the caller needs the text to compute it.
 */
#include "xstore/age/header.h"

#include <algorithm>

#include "base/text.h"
#include "xstore/ciphers/ciphers.h"

namespace marrowgate::age {
namespace {

constexpr size_t kColumns = 64;
constexpr std::string_view kStanzaMark = "-> ";
constexpr std::string_view kMacMark = "--- ";

Result<std::string_view> TakeLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  if (end == rest.npos) return Fail("unexpected end of file");
  // Returns the line without its newline and moves `rest` past it; without a newline `rest` stays
  // as it was.
  return std::exchange(rest, rest.substr(end + 1)).substr(0, end);
}

bool IsArgument(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c > ' ' && c <= '~'; });
}

Result<Stanza> TakeStanza(std::string_view& rest) {
  ASSIGN_OR_RETURN(const std::string_view opening, TakeLine(rest));
  Stanza stanza{.Arguments = base::SplitCopy(opening.substr(kStanzaMark.size()), ' ')};
  if (!std::ranges::all_of(stanza.Arguments, IsArgument)) return Fail("malformed stanza");
  for (;;) {
    ASSIGN_OR_RETURN(const std::string_view line, TakeLine(rest));
    const auto bytes = DecodeCanonical(line);
    if (!bytes || line.size() > kColumns) return Fail("malformed stanza body");
    stanza.Body += *bytes;
    // A line under 64 characters ends the body. A body that fills its last line therefore needs an
    // empty line after it.
    if (line.size() < kColumns) return stanza;
  }
}

}  // namespace

Result<Header> ParseHeader(std::string_view file) {
  Header header{.Rest = file};
  ASSIGN_OR_RETURN(const std::string_view version, TakeLine(header.Rest));
  if (version != kVersionLine) return Fail("unsupported version");
  while (header.Rest.starts_with(kStanzaMark)) {
    ASSIGN_OR_RETURN(header.Stanzas.emplace_back(), TakeStanza(header.Rest));
  }
  // Must be computed before TakeLine moves `Rest`. The count takes in the three dashes of the MAC
  // line but not the space, as FormatHeader does.
  header.Signed = file.substr(0, file.size() - header.Rest.size() + kMacMark.size() - 1);
  ASSIGN_OR_RETURN(const std::string_view last, TakeLine(header.Rest));
  if (!last.starts_with(kMacMark)) return Fail("expected a stanza or the MAC");
  // Text that does not decode becomes empty and fails the length check.
  header.Mac = DecodeCanonical(last.substr(kMacMark.size())).value_or("");
  if (header.Mac.size() != ciphers::kKeySize) return Fail("malformed MAC");
  return header;
}

std::string FormatHeader(const Stanza& stanza) {
  std::string text =
      fmt::format("{}\n{}{}\n", kVersionLine, kStanzaMark, base::Join(stanza.Arguments, " "));
  const std::string body = EncodeUnpadded(stanza.Body);
  // The `<=` is deliberate: 64 characters of body give one full line and then the empty line that
  // TakeStanza waits for.
  for (size_t at = 0; at <= body.size(); at += kColumns) text += body.substr(at, kColumns) + '\n';
  return text + "---";
}

std::string EncodeUnpadded(std::string_view bytes) {
  return base::EncodeBase64(base::AsBytes(bytes), base::Padding::Omitted);
}

std::optional<std::string> DecodeCanonical(std::string_view text, base::Padding padding) {
  const auto bytes = base::DecodeBase64(text, padding);
  // One byte takes two characters with four bits to spare. "AB" would decode like "AA", but
  // encodes back to "AA" and is refused.
  if (!bytes || base::EncodeBase64(*bytes, padding) != text) return std::nullopt;
  return std::string(base::AsText(*bytes));
}

}  // namespace marrowgate::age
