/*
 * Converts a raw value to one number type, whichever form it arrived in. The integer and float
 * normalisers try the possible forms in a fixed order and stop at the first that fits; a value
 * that matches none is left unwritten.
 */
#include "translate/numbers.h"

#include <type_traits>

#include "base/text.h"

namespace marrowgate::translate {
namespace {

template <typename Integer>
void AssignInteger(Element& e, Skip skip) {
  constexpr bool kSigned = std::is_signed_v<Integer>;
  const auto write = [&](auto number) {
    if (!Skips(skip, number)) e.Set(static_cast<Integer>(number));
  };
  if (const auto bits = e.Bits()) {
    write(*bits);
  } else if (const auto bytes = e.Raw().AsBytes()) {
    if (bytes->empty() || bytes->size() > 8) return;
    kSigned ? write(base::BigBytesToInt64(*bytes)) : write(base::BigBytesToUint64(*bytes));
  } else if (const auto number = ReadFloat(e.Raw())) {
    // NaN fails both comparisons. The upper bound is exclusive because a double cannot hold 2^63 -
    // 1 or 2^64 - 1 exactly. The step through __int128 keeps a negative number defined for
    // uint64_t: -1.0 becomes 2^64 - 1.
    const bool fits = *number >= -0x1p63 && *number < (kSigned ? 0x1p63 : 0x1p64);
    if (fits && !Skips(skip, *number)) e.Set(static_cast<Integer>(static_cast<__int128>(*number)));
  }
}

}  // namespace

std::optional<double> ReadFloat(const Value& value) {
  const auto text = value.AsText();
  if (!text) return value.AsFloat64();
  const auto parsed = base::ParseFloat(*text);
  return parsed ? std::optional(*parsed) : std::nullopt;
}

std::optional<double> ReadFloatOrPattern(const Value& value) {
  const auto bytes = value.AsBytes();
  if (bytes && (bytes->size() == 4 || bytes->size() == 8)) return base::BigBytesToFloat64(*bytes);
  return ReadFloat(value);
}

std::optional<uint64_t> Truncate(double number) {
  // The range test must precede the cast, which is undefined for values outside uint64_t; NaN
  // fails it too.
  if (number >= 0 && number < 0x1p64) return static_cast<uint64_t>(number);
  return {};
}

void valueToInt64(Element& e, Skip skip) { AssignInteger<int64_t>(e, skip); }

void valueToUint64(Element& e, Skip skip) { AssignInteger<uint64_t>(e, skip); }

void valueToFloat64(Element& e, Skip skip) {
  const auto write = [&](auto number) {
    if (!Skips(skip, number)) e.SetFinite(number);
  };
  // Four bytes are caught first so that they are written as a 32-bit float; ReadFloatOrPattern
  // would return them as a double.
  if (const auto bytes = e.Raw().AsBytes(); bytes && bytes->size() == 4) {
    write(base::BigBytesToFloat32(*bytes));
  } else if (const auto narrow = e.Raw().AsFloat32()) {
    write(double{*narrow});
  } else if (const auto number = ReadFloatOrPattern(e.Raw())) {
    write(*number);
  }
}

}  // namespace marrowgate::translate
