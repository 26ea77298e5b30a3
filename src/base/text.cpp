/*
 * Splits, folds, quotes and parses text byte by byte, with UTF-8 decoded only where code points
 * matter. `DecodeUtf8` is the base for quoting and counting: it consumes at least one byte even on
 * bad input, which is what lets their loops end. The number parsers accept a text only as a whole
 * and report failures through two shared helpers, one for bad syntax and one for values out of
 * range.
 */
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace marrowgate::base {
namespace {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

Failure InvalidSyntax(std::string_view text) {
  return Fail(Error(fmt::format("parsing {}: invalid syntax", Quote(text)),
                    std::make_error_code(std::errc::invalid_argument)));
}

Failure OutOfRange(std::string_view text) {
  return Fail(Error(fmt::format("parsing {}: value out of range", Quote(text)),
                    std::make_error_code(std::errc::result_out_of_range)));
}

// Cuts the prefix off and returns the radix it stands for. "0x20" gives 16 and leaves "20"; "010"
// gives 8 and leaves "10"; a lone "0" stays decimal. "08" leaves "8", which the caller then
// refuses as an octal digit.
int TakeRadix(std::string_view& digits) {
  if (digits.size() < 2 || digits[0] != '0') return 10;
  const char letter = Lower(digits[1]);
  const int radix = letter == 'x' ? 16 : letter == 'b' ? 2 : 8;
  digits.remove_prefix(radix != 8 || letter == 'o' ? 2 : 1);
  return radix;
}

}  // namespace

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  // The rest after the last separator is always a piece, so "a," gives "a" and an empty one. The
  // pieces are views and must not outlive the text.
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string> SplitCopy(std::string_view text, char separator) {
  const auto pieces = Split(text, separator);
  return {pieces.begin(), pieces.end()};
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), Lower);
  return lower;
}

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  std::ranges::transform(upper, upper.begin(), Upper);
  return upper;
}

bool EqualFold(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, Lower, Lower);
}

std::string Replace(std::string_view text, char from, char to) {
  std::string replaced(text);
  std::ranges::replace(replaced, from, to);
  return replaced;
}

std::string Quote(std::string_view text) {
  constexpr std::string_view kSpecial = "\"\\\a\b\f\n\r\t\v";
  constexpr std::string_view kLetters = "\"\\abfnrtv";
  std::string quoted = "\"";
  while (!text.empty()) {
    const CodePoint point = DecodeUtf8(text);
    // The two constants run in parallel: a newline is at index 5 of `kSpecial`, and index 5 of
    // `kLetters` is "n".
    if (const size_t special = kSpecial.find(text[0]); special != kSpecial.npos) {
      // An invalid point has size 1, so every bad byte gets an escape of its own and decoding
      // resumes at the next byte.
      quoted += {'\\', kLetters[special]};
    } else if (!point.Valid || point.Value < 0x20 || point.Value == 0x7f) {
      quoted += fmt::format("\\x{:02x}", static_cast<uint8_t>(text[0]));
    } else if ((point.Value >= 0x80 && point.Value <= 0xa0) || point.Value == 0xad ||
               point.Value == 0x2028 || point.Value == 0x2029) {
      quoted += fmt::format("\\u{:04x}", static_cast<uint32_t>(point.Value));
    } else {
      quoted += text.substr(0, point.Size);
    }
    text.remove_prefix(point.Size);
  }
  return quoted + '"';
}

CodePoint DecodeUtf8(std::string_view text) {
  constexpr CodePoint kInvalid = {0xfffd, 1, false};
  constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  const uint8_t size = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  // Leads below 0xc2 are continuation bytes or could only begin an overlong form; those above 0xf4
  // would pass U+10FFFF. The size check comes before any following byte is read.
  if (lead < 0xc2 || lead > 0xf4 || text.size() < size) return kInvalid;
  // The mask drops the length bits of the lead. For c3 a9 it leaves 3, and 3 << 6 | 0x29 is
  // U+00E9.
  char32_t value = lead & (0x7f >> size);
  for (const char next : text.substr(1, size - 1)) {
    if ((next & 0xc0) != 0x80) return kInvalid;
    value = value << 6 | (next & 0x3f);
  }
  const bool surrogate = value >= 0xd800 && value <= 0xdfff;
  // Refuses overlong forms: e0 80 80 decodes to 0, but three bytes must give at least 0x800.
  if (value < kLowest[size] || value > 0x10ffff || surrogate) return kInvalid;
  return {value, size, true};
}

void AppendUtf8(std::string& text, char32_t codePoint) {
  // The number of bytes after the lead. U+20AC passes two of the comparisons and becomes e2 82 ac.
  const int following = (codePoint >= 0x80) + (codePoint >= 0x800) + (codePoint >= 0x10000);
  constexpr char32_t kLead[] = {0, 0xc0, 0xe0, 0xf0};
  text += static_cast<char>(kLead[following] | codePoint >> 6 * following);
  for (int i = following - 1; i >= 0; --i) {
    text += static_cast<char>(0x80 | (codePoint >> 6 * i & 0x3f));
  }
}

size_t CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) text.remove_prefix(DecodeUtf8(text).Size);
  return count;
}

Result<bool> ParseBool(std::string_view text) {
  for (const std::string_view word : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == word) return true;
  }
  for (const std::string_view word : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == word) return false;
  }
  return InvalidSyntax(text);
}

Result<double> ParseFloat(std::string_view text) {
  // `strtod` would skip leading white space and accept "nan(...)", so both are turned away first.
  if (text.empty() || IsSpace(text.front()) || text.back() == ')') return InvalidSyntax(text);
  // Made once and kept for the life of the process, so the decimal point is "." whatever locale is
  // set.
  static const locale_t kPosix = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const double value = strtod_l(terminated.c_str(), &end, kPosix);
  // Also catches a NUL inside the text, where `strtod` stops short of the full size.
  if (end != terminated.c_str() + terminated.size()) return InvalidSyntax(text);
  // A hexadecimal number needs its exponent: "0x10" is not a float.
  if (text.find_first_of("xX") != text.npos && text.find_first_of("pP") == text.npos) {
    return InvalidSyntax(text);
  }
  // Underflow sets ERANGE too, but there the tiny or zero result is returned; only overflow fails.
  if (errno == ERANGE && std::isinf(value)) return OutOfRange(text);
  return value;
}

Result<__int128> detail::ParseInteger(std::string_view text, bool prefixes, __int128 min,
                                      __int128 max) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  // For an unsigned type the sign stays in place and fails below as a digit, so even "-0" is a
  // syntax error.
  if (min < 0 && (negative || digits.starts_with('+'))) digits.remove_prefix(1);
  const int radix = prefixes ? TakeRadix(digits) : 10;

  __int128 value = 0;
  // A prefix counts as a digit here, so "0x_1" is accepted while "_1" is not.
  bool afterDigit = radix != 10;
  for (const char c : digits) {
    // An underscore uses up the digit before it. In "1__0" the second one falls through to the
    // digit check and is refused, and "1_" ends with `afterDigit` false.
    if (c == '_' && prefixes && std::exchange(afterDigit, false)) continue;
    const int digit = IsDigit(c) ? c - '0' : Lower(c) >= 'a' ? Lower(c) - 'a' + 10 : radix;
    if (digit >= radix) return InvalidSyntax(text);
    // Held at 2^64, one more than the largest 64-bit value, so a text of any length cannot
    // overflow and still ends up out of range.
    value = std::min(value * radix + digit, __int128{1} << 64);
    afterDigit = true;
  }
  if (digits.empty() || !afterDigit) return InvalidSyntax(text);
  if (negative) value = -value;
  if (value < min || value > max) return OutOfRange(text);
  return value;
}

}  // namespace marrowgate::base
