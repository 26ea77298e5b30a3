/*
 * Scales raw numbers by a unit's factor and writes the result under the element's own name.
 * Integers stay in integer arithmetic where the factor allows it, and other values go through
 * double. Tick counts and epochs all end in AssignTime, which converts them to the configured
 * precision.
 */
#include "translate/scaling.h"

#include <cmath>

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

// The result is a double, which rounds integers above 2^53. Callers that need exact counts read
// the integer separately.
std::optional<double> ReadUnlessSkipped(const Value& value, Skip skip) {
  std::optional<double> number = value.AsInt();
  if (!number) number = value.AsUint();
  if (!number) number = ReadFloatOrPattern(value);
  return number && !Skips(skip, *number) ? number : std::nullopt;
}

// The upper bound keeps the callers' cast to int64_t defined. NaN fails the comparisons.
bool IsWhole(double number) {
  return number >= 1 && number < 0x1p63 && number == std::trunc(number);
}

// A number out of range writes nothing instead of wrapping around.
void AssignIfUnsigned(Element& e, __int128 number) {
  if (number >= 0 && number <= UINT64_MAX) e.Set(static_cast<uint64_t>(number));
}

void AssignCount(Element& e, Skip skip, double tickNanos, base::Duration precision) {
  const auto number = ReadUnlessSkipped(e.Raw(), skip);
  if (!number) return;
  // Read again as an integer to keep all its digits; the double serves only values that are not
  // integers.
  auto count = ReadInteger(e.Raw());
  if (!count) count = Truncate(*number);
  if (count) AssignTime(e, *count, base::Duration(static_cast<int64_t>(tickNanos)), precision);
}

}  // namespace

void assignScaledUint(Element& e, Skip skip, double factor) {
  if (const auto count = ReadInteger(e.Raw())) {
    // Negative counts must stop before the division below, which would truncate -5 / 10 to a
    // valid-looking 0.
    if (Skips(skip, *count) || *count < 0) return;
    if (IsWhole(factor)) return AssignIfUnsigned(e, *count * static_cast<int64_t>(factor));
    // A fraction such as 0.1 divides, so that whole numbers stay exact.
    if (factor > 0 && IsWhole(1 / factor)) {
      // With factor 0.1 a count of 25 is divided by 10 and gives 2.
      return AssignIfUnsigned(e, *count / static_cast<int64_t>(1 / factor));
    }
    if (const auto scaled = Truncate(static_cast<double>(*count) * factor)) e.Set(*scaled);
  } else if (const auto number = ReadUnlessSkipped(e.Raw(), skip)) {
    if (const auto scaled = Truncate(*number * factor)) e.Set(*scaled);
  }
}

void assignScaledFloat(Element& e, Skip skip, double factor) {
  if (const auto number = ReadUnlessSkipped(e.Raw(), skip)) e.SetFinite(*number * factor);
}

void assignAffineFloat(Element& e, Skip skip, double multiplier, double offset) {
  if (const auto number = ReadUnlessSkipped(e.Raw(), skip)) {
    e.SetFinite(*number * multiplier + offset);
  }
}

void assignPercent(Element& e, Skip skip, double scale, int64_t whole) {
  if (e.Raw().AsText()) return;
  if (const auto number = ReadUnlessSkipped(e.Raw(), skip)) {
    // With a norm of 100 and a `whole` of 1, a scaled 0.25 is multiplied by 100 and becomes 25.
    const double toNorm = static_cast<double>(e.Options.PercentNorm) / static_cast<double>(whole);
    e.SetFinite(*number * scale * toNorm);
  }
}

void assignTicks(Element& e, Skip skip, double tickNanos) {
  AssignCount(e, skip, tickNanos, e.Options.DurationPrecision);
}

void assignEpoch(Element& e, Skip skip, double tickNanos) {
  AssignCount(e, skip, tickNanos, e.Options.TimestampPrecision);
}

void assignNTPEpoch(Element& e, Skip, double resolutionNanos) {
  constexpr int64_t kSecondsBefore1970 = 2'208'988'800;  // so zero is never written either
  const auto bytes = e.Raw().AsBytes();
  if (!bytes || bytes->size() != 8) return;
  const int64_t seconds = base::BigBytesToUint32(bytes->first(4)) - kSecondsBefore1970;
  if (seconds < 0) return;
  const int64_t fraction = base::BigBytesToUint32(bytes->last(4));
  // The fraction counts units of 2^-32 s: 0x80000000 gives 500,000,000 ns. The product stays below
  // 2^32 * 10^9, which fits int64_t.
  const base::Duration time = seconds * 1s + (fraction * 1'000'000'000 >> 32) * 1ns;
  const base::Duration resolution(static_cast<int64_t>(resolutionNanos));
  // The integer division drops what is finer than the resolution, which must be at least 1 ns.
  AssignTime(e, time / resolution, resolution, e.Options.TimestampPrecision);
}

// 2500 ticks of 1 us at a precision of 1 ms are 2,500,000 ns / 1,000,000, written as 2.
void AssignTime(Element& e, __int128 count, base::Duration tick, base::Duration precision) {
  if (count < 0) return;
  const __int128 product = count * tick.count();
  // Most products fit 64 bits, whose division is many times faster; the quotient is the same.
  if (product >= 0 && product <= UINT64_MAX && precision.count() > 0) {
    return AssignIfUnsigned(
        e, static_cast<uint64_t>(product) / static_cast<uint64_t>(precision.count()));
  }
  AssignIfUnsigned(e, product / precision.count());
}

}  // namespace marrowgate::translate
