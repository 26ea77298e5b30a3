/*
 * Writes strings and numbers as JSON text and spreads compact JSON over lines. A long string is
 * first copied in words of eight bytes; a word with a doubtful byte makes `WriteEscaped` start
 * over from the beginning of the same output. The writers work on a bare pointer and return the
 * new end, so a caller must reserve the longest possible result before it commits that end.
 */
#include "base/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"

namespace marrowgate::base {
namespace {

constexpr std::array<bool, 256> PlainCharacters(std::string_view escaped) {
  std::array<bool, 256> plain{};
  for (size_t c = 0x20; c < 0x80; ++c) plain[c] = true;
  for (const char c : escaped) plain[c] = false;
  return plain;
}

constexpr auto kPlain = PlainCharacters("\"\\");
constexpr auto kPlainInHtml = PlainCharacters("\"\\<>&");

// Writes the first code point of `text`, which is not plain ASCII, in at most six characters.
char* WriteSpecial(char* out, std::string_view& text) {
  constexpr std::string_view kSpecial = "\"\\\b\f\n\r\t";
  constexpr std::string_view kLetters = "\"\\bfnrt";
  const CodePoint point = DecodeUtf8(text);
  if (const size_t special = kSpecial.find(text[0]); special != kSpecial.npos) {
    *out++ = '\\';
    *out++ = kLetters[special];
  } else if (point.Size > 1 && point.Value != 0x2028 && point.Value != 0x2029) {
    out = std::copy_n(text.data(), point.Size, out);
  } else {
    // Four digits suffice: only ASCII, U+2028, U+2029 and the U+FFFD of a malformed byte, which
    // has size 1, come here. '<' gives 003c.
    out = std::copy_n("\\u", 2, out);
    for (int shift = 12; shift >= 0; shift -= 4) {
      *out++ = "0123456789abcdef"[point.Value >> shift & 15];
    }
  }
  text.remove_prefix(point.Size);
  return out;
}

// Whether none of eight characters needs a closer look.
bool AllPlain(uint64_t word) {
  constexpr uint64_t kEach = 0x0101'0101'0101'0101;
  // Subtracts the limit from all bytes at once; a byte under it borrows and sets its top bit. A
  // borrow may also mark the next byte, but that only costs a needless slow pass, while the lowest
  // offending byte is marked every time.
  const auto below = [](uint64_t bytes, uint8_t limit) { return bytes - limit * kEach; };
  // Setting one bit turns '"' (0x22) into '&' (0x26), and below '<' (0x3c) into '>' (0x3e), so
  // each pair takes one comparison.
  const uint64_t quoteOrAmpersand = below((word | 4 * kEach) ^ '&' * kEach, 1);
  const uint64_t angleBracket = below((word | 2 * kEach) ^ '>' * kEach, 1);
  const uint64_t backslash = below(word ^ '\\' * kEach, 1);
  return ((word | below(word, ' ') | quoteOrAmpersand | angleBracket | backslash) & 0x80 * kEach) ==
         0;
}

// Copies a text of eight or more characters, and says whether that was all that it needed.
bool CopyIfPlain(char* out, std::string_view text) {
  for (size_t at = 0; at < text.size(); at += 8) {
    // The last word ends with the text and may overlap the one before: 13 bytes are read at 0 and
    // 5.
    const size_t from = std::min(at, text.size() - 8);
    const uint64_t word = LoadWord(text.data() + from);
    if (!AllPlain(word)) return false;
    std::memcpy(out + from, &word, 8);
  }
  return true;
}

[[gnu::noinline]] char* WriteEscaped(char* out, std::string_view text, EscapeHtml html) {
  const auto& plain = html == EscapeHtml::Yes ? kPlainInHtml : kPlain;
  while (!text.empty()) {
    if (plain[static_cast<uint8_t>(text[0])]) [[likely]] {
      *out++ = text[0];
      text.remove_prefix(1);
    } else {
      out = WriteSpecial(out, text);
    }
  }
  return out;
}

template <typename Float>
Result<> AppendFloat(Buffer& out, Float value) {
  if (!std::isfinite(value)) {
    return Fail("json: unsupported value: {}",
                std::isnan(value) ? "NaN" : (value > 0 ? "+Inf" : "-Inf"));
  }
  constexpr size_t kRoom = 40;
  char* const start = out.Reserve(kRoom);
  const Float magnitude = std::abs(value);
  // Up to here every whole number is exact, so that its plain form has no false digits.
  constexpr auto kExact = static_cast<Float>(uint64_t{1} << std::numeric_limits<Float>::digits);
  // Zero is below 1e-6 and would otherwise come out as 0e+00.
  if (magnitude == 0 || (magnitude >= Float(1e-6) && magnitude < kExact)) {
    out.Commit(std::to_chars(start, start + kRoom, value, std::chars_format::fixed).ptr);
    return {};
  }

  char* end = std::to_chars(start, start + kRoom, value, std::chars_format::scientific).ptr;
  // Turns the exponent into zeros. -2^64 arrives as -1.8446744073709552e+19: without the point it
  // has 17 digits, and `end` leaves room for the sign and 20, so three zeros follow. The digits
  // fit, since a whole number needs no more than `power` + 1.
  if (magnitude >= kExact && magnitude < Float(1e21)) {
    char* const exponent = std::find(start, end, 'e');
    int power = 0;
    std::from_chars(exponent + 2, end, power);
    char* const digitsEnd = std::remove(start, exponent, '.');
    end = start + (value < 0) + power + 1;
    std::fill(digitsEnd, end, '0');
  } else if (end[-3] == '-' && end[-2] == '0') {  // 1e-07 is written 1e-7
    // Only a one-digit exponent comes here: 1e-10 has no 0 in this place, and in 1e-100 the sign
    // stands further left.
    end[-2] = end[-1];
    --end;
  }
  out.Commit(end);
  return {};
}

}  // namespace

char* WriteJsonString(char* out, std::string_view text, EscapeHtml html) {
  *out++ = '"';
  // `CopyIfPlain` does not know `html`: with `No`, a text with <, > or & takes the slow path and
  // still comes out unescaped.
  out = text.size() >= 8 && CopyIfPlain(out, text) ? out + text.size()
                                                   : WriteEscaped(out, text, html);
  *out++ = '"';
  return out;
}

void AppendJsonString(Buffer& out, std::string_view text, EscapeHtml html) {
  out.Commit(WriteJsonString(out.Reserve(JsonStringRoom(text)), text, html));
}

Result<> AppendJsonNumber(Buffer& out, double value) { return AppendFloat(out, value); }
Result<> AppendJsonNumber(Buffer& out, float value) { return AppendFloat(out, value); }

void AppendIndentedJson(Buffer& out, std::string_view compact, std::string_view indent) {
  int depth = 0;
  const auto newLine = [&] {
    out.Append('\n');
    for (int i = 0; i < depth; ++i) out.Append(indent);
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (c == '"') {
      // `compact` must be valid JSON, as this scan runs on to the closing quote. An escape is
      // skipped as a pair, so \" does not end the string.
      const size_t start = i++;
      while (compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
      out.Append(compact.substr(start, i + 1 - start));
    } else if ((c == '{' && compact[i + 1] == '}') || (c == '[' && compact[i + 1] == ']')) {
      out.Append(compact.substr(i++, 2));
    } else if (c == '{' || c == '[' || c == ',') {
      out.Append(c);
      depth += c != ',';
      newLine();
    } else if (c == '}' || c == ']') {
      --depth;
      newLine();
      out.Append(c);
    } else {
      out.Append(c == ':' ? ": " : compact.substr(i, 1));
    }
  }
}

}  // namespace marrowgate::base
