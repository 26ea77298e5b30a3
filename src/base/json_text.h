#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/buffer.h"
#include "base/error.h"

// The pieces of JSON text, under every encoder of the system.
namespace marrowgate::base {

/// Whether <, > and & are written as \u003c, \u003e and \u0026, as they are in records.
enum class EscapeHtml : bool { No, Yes };

/// Any bytes make a valid string: what is not UTF-8 becomes U+FFFD.
void AppendJsonString(Buffer& out, std::string_view text, EscapeHtml html = EscapeHtml::Yes);

// The same for encoders that reserve room once for several pieces. Both return the end of what
// they wrote, and may scribble on the rest of their room.

constexpr size_t JsonStringRoom(std::string_view text) { return text.size() * 6 + 2; }
char* WriteJsonString(char* out, std::string_view text, EscapeHtml html = EscapeHtml::Yes);

inline constexpr size_t kJsonNumberRoom = 24;

inline char* WriteJsonNumber(char* out, uint64_t value) {
  constexpr uint64_t kEightDigits = 100'000'000;
  const bool longer = value >= kEightDigits;
  if (longer) out = WriteJsonNumber(out, value / kEightDigits);

  // Splits eight digits into halves, quarters and single digits, all at once within one word.
  const uint64_t eight = value % kEightDigits;
  const uint64_t fours = eight / 10'000 | eight % 10'000 << 32;
  const uint64_t hundreds = fours * 10'486 >> 20 & 0x7f'0000'007f;
  const uint64_t twos = hundreds | (fours - 100 * hundreds) << 16;
  const uint64_t tens = twos * 103 >> 10 & 0x000f'000f'000f'000f;
  const uint64_t digits = tens | (twos - 10 * tens) << 8;

  const int leadingZeros = longer ? 0 : std::countr_zero(digits | uint64_t{1} << 56) / 8;
  const uint64_t characters = (digits | 0x3030'3030'3030'3030) >> 8 * leadingZeros;
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(out, &characters, 8);
  return out + 8 - leadingZeros;
}

template <std::integral T>
void AppendJsonNumber(Buffer& out, T value) {
  const bool negative = std::cmp_less(value, 0);
  if (negative) out.Append('-');
  const auto bits = static_cast<uint64_t>(value);
  out.Commit(WriteJsonNumber(out.Reserve(kJsonNumberRoom), negative ? -bits : bits));
}

/// The shortest digits that read back the same, with an exponent only below 1e-6 and from 1e21.
/// NaN and the infinities have no JSON form.
Result<> AppendJsonNumber(Buffer& out, double value);
Result<> AppendJsonNumber(Buffer& out, float value);

/// Appends valid, compact JSON spread over lines, with `indent` for each level.
void AppendIndentedJson(Buffer& out, std::string_view compact, std::string_view indent);

}  // namespace marrowgate::base
