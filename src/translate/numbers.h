#pragma once

#include <cstdint>
#include <optional>

#include "translate/element.h"

// Reading a number out of whichever form a device chose for it.
namespace marrowgate::translate {

/// The raw value for which nothing is written.
enum class Skip : uint8_t { Nothing, Zero, ByteMax };

constexpr bool Skips(Skip skip, auto number) {
  return (skip == Skip::Zero && number == 0) || (skip == Skip::ByteMax && number == 255);
}

/// A signed or an unsigned integer.
inline std::optional<__int128> ReadInteger(const Value& value) {
  if (const auto number = value.AsUint()) return *number;
  return value.AsInt();
}

/// A 64-bit float, or a text that spells one.
std::optional<double> ReadFloat(const Value& value);

/// The same, or the bit pattern of a float in 4 or 8 bytes.
std::optional<double> ReadFloatOrPattern(const Value& value);

/// Toward zero; nothing for a negative number or one that does not fit.
std::optional<uint64_t> Truncate(double number);

// The normalisers write their type under the element's name. The two for integers take each other's
// 64 bits as they are, and read 1 to 8 bytes as a big-endian number.
void valueToInt64(Element& e, Skip skip);
void valueToUint64(Element& e, Skip skip);
void valueToFloat64(Element& e, Skip skip);

}  // namespace marrowgate::translate
