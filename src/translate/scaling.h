#pragma once

#include <cstdint>

#include "base/clock.h"
#include "translate/numbers.h"

// The arithmetic of all units. Each core reads an integer, a float, a float's bit pattern or a
// text, and writes one field under the element's name, or nothing if the result has no sound form
// in its type: negative or too large for an unsigned field, not finite for a float.
namespace marrowgate::translate {

/// Exact for integers, given a whole factor or the reciprocal of one.
void assignScaledUint(Element& e, Skip skip, double factor);

void assignScaledFloat(Element& e, Skip skip, double factor);
void assignAffineFloat(Element& e, Skip skip, double multiplier, double offset);

/// Reads no text. `whole` is what 100 % amounts to after scaling: 100 or 1.
void assignPercent(Element& e, Skip skip, double scale, int64_t whole);

/// A count of ticks as a duration, or as a time since 1970, in the configured precision.
void assignTicks(Element& e, Skip skip, double tickNanos);
void assignEpoch(Element& e, Skip skip, double tickNanos);

/// Reads only the 8 bytes of an NTP timestamp (RFC 5905), and cuts the fraction to the resolution.
void assignNTPEpoch(Element& e, Skip skip, double resolutionNanos);

/// Writes `count` ticks in units of `precision`, truncated.
void AssignTime(Element& e, __int128 count, base::Duration tick, base::Duration precision);

}  // namespace marrowgate::translate
