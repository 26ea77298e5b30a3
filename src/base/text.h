#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Nothing here depends on the locale.
namespace marrowgate::base {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// Cuts at every separator, so an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, char separator);

/// `Split` into copies.
std::vector<std::string> SplitCopy(std::string_view text, char separator);

template <typename Texts>
std::string Join(const Texts& texts, std::string_view separator) {
  std::string joined;
  bool first = true;
  for (const auto& text : texts) {
    if (!std::exchange(first, false)) joined += separator;
    joined += text;
  }
  return joined;
}

/// Without the white space at both ends.
std::string_view Trim(std::string_view text);

/// ASCII letters only.
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualFold(std::string_view a, std::string_view b);

std::string Replace(std::string_view text, char from, char to);

constexpr bool Contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

/// In double quotes, with backslash escapes for whatever is not printable UTF-8.
std::string Quote(std::string_view text);

struct CodePoint {
  char32_t Value;  ///< U+FFFD where the bytes are not valid UTF-8
  uint8_t Size;    ///< 1 where they are not
  bool Valid;
};

/// The first code point of a text that is not empty.
CodePoint DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& text, char32_t codePoint);
size_t CountCodePoints(std::string_view text);

/// 1, t, T, true, TRUE, True, and their opposites.
Result<bool> ParseBool(std::string_view text);

/// A decimal or hexadecimal floating-point number, "inf" or "nan", with an optional sign.
Result<double> ParseFloat(std::string_view text);

namespace detail {
Result<__int128> ParseInteger(std::string_view text, bool prefixes, __int128 min, __int128 max);

template <std::integral T>
Result<T> ParseInteger(std::string_view text, bool prefixes) {
  using Limits = std::numeric_limits<T>;
  ASSIGN_OR_RETURN(const __int128 value,
                   ParseInteger(text, prefixes, Limits::min(), Limits::max()));
  return static_cast<T>(value);
}
}  // namespace detail

/// The whole text as decimal digits that fit `T`, with an optional sign if `T` is signed.
template <std::integral T>
Result<T> ParseDecimal(std::string_view text) {
  return detail::ParseInteger<T>(text, false);
}

/// Like `ParseDecimal`, but also takes the prefixes 0x, 0o, 0b and 0, and "_" between digits.
template <std::integral T>
Result<T> ParseInteger(std::string_view text) {
  return detail::ParseInteger<T>(text, true);
}

}  // namespace marrowgate::base
