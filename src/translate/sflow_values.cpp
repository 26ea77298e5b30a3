/*
 * Turns sFlow words into base units and leaves out those that the agent marks as unknown, except
 * percentages, which become 0. The Known helpers filter the 32-bit marker before any arithmetic,
 * since a scaled marker would look like a real value. Translators with other markers test for them
 * on their own.
 */
#include "translate/sflow_values.h"

#include <cmath>
#include <optional>

#include "translate/scaling.h"

namespace marrowgate::translate {
namespace {

// A value of another kind gives an empty optional, which differs from the marker and is returned
// still empty.
std::optional<uint64_t> KnownWord(const Value& value) {
  const auto word = value.AsUint();
  return word == kNotAvailable32 ? std::nullopt : word;
}

// The comparison in double is exact, because 2^32 - 1 fits its mantissa.
std::optional<double> KnownReading(const Value& value) {
  std::optional<double> number = value.AsFloat64();
  if (!number) number = ReadInteger(value);
  return number == static_cast<double>(kNotAvailable32) ? std::nullopt : number;
}

double PercentOrZero(const Value& value) {
  // A signed -1 has the same 32 bits as the marker.
  if (const auto number = value.AsInt()) return *number == -1 ? 0 : *number;
  if (const auto word = KnownWord(value)) return *word;
  return value.AsFloat64().value_or(0);
}

// Converts only if `whole` and the norm differ: 25 of 100 becomes 0.25 under a norm of 1.
void AssignInPercentNorm(Element& e, double percent, int64_t whole) {
  if (whole == 100 && e.Options.PercentNorm == 1) percent /= 100;
  if (whole == 1 && e.Options.PercentNorm == 100) percent *= 100;
  e.SetFinite(percent);
}

}  // namespace

void sflowUint32(Element& e) {
  if (const auto word = KnownWord(e.Raw())) e.Set(*word);
}

void sflowUint64(Element& e) {
  // A value of another kind is replaced by the marker, so one comparison rejects both.
  if (e.Raw().AsUint().value_or(kNotAvailable64) != kNotAvailable64) e.Set(e.Raw());
}

void sflowCpuLoad(Element& e) {
  const auto load = e.Raw().AsFloat32();
  if (load && std::round(double{*load} * 10) != -10) e.Set(*load);  // -1.0 is "unknown"
}

void sflowPercent1(Element& e) { AssignInPercentNorm(e, e.Raw().AsFloat64().value_or(0), 1); }

void sflowPowerFactor(Element& e) {
  const auto hundredths = e.Raw().AsInt();
  // Here INT32_MAX of either sign means unknown; INT32_MIN is a reading.
  if (hundredths && *hundredths != INT32_MAX && *hundredths != -INT32_MAX)
    e.Set(*hundredths / 100.0);
}

void sflowVoltageKiloVolt(Element& e) {
  if (const auto kilovolts = KnownReading(e.Raw())) e.SetFinite(*kilovolts * 1000);
}

void AssignSflowFraction(Element& e, double divisor) {
  if (const auto word = KnownWord(e.Raw())) e.Set(*word / divisor);
}

void AssignSflowReading(Element& e, double divisor) {
  if (const auto reading = KnownReading(e.Raw())) e.Set(*reading / divisor);
}

void AssignSflowPercent(Element& e, double divisor, int64_t whole) {
  AssignInPercentNorm(e, PercentOrZero(e.Raw()) / divisor, whole);
}

void AssignSflowTicks(Element& e, uint64_t tickNanos) {
  if (const auto ticks = KnownWord(e.Raw())) {
    AssignTime(e, *ticks, base::Duration(tickNanos), e.Options.DurationPrecision);
  }
}

}  // namespace marrowgate::translate
