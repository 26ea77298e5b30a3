#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

namespace marrowgate::base {

/// The length of the unit "sec", "ds", "cs", "ms", "us" or "ns".
std::optional<Duration> ParseTimeUnit(std::string_view unit);

/// Converts a count between two units: to a smaller one modulo 2^64, to a larger one rounded.
uint64_t TimeTicksConv(uint64_t value, Duration from, Duration to);

/// An unknown `from` leaves the value as it is; an unknown `to` gives 0.
uint64_t TimeTicksConv(uint64_t value, std::string_view from, std::string_view to);

/// Reads "300ms", "-1.5h" or "1h30m".
Result<Duration> ParseDuration(std::string_view text);

/// A bare count of milliseconds, or a duration with units, or else `fallback`.
Duration ParseOrDefault(std::string_view text, Duration fallback);

/// "30ns", "1.5s", "1m30s"
std::string FormatDuration(Duration duration);

/// RFC 3339 in UTC, with as many decimals as the time needs.
std::string FormatRfc3339(Time time);

/// Formats with `strftime`.
std::string FormatUtc(Time time, const char* format);
std::string FormatLocal(Time time, const char* format);

/// Milliseconds, because the year 9999 is common in certificates and does not fit a `Time`.
using Asn1Time = std::chrono::sys_time<std::chrono::milliseconds>;

/// YYMMDDhhmm[ss] and a zone, for the years 1950 to 2049.
Result<Asn1Time> ParseAsn1UTCTime(std::string_view text);

/// YYYYMMDDhhmmss and a zone.
Result<Asn1Time> ParseAsn1GeneralizedTime(std::string_view text);

}  // namespace marrowgate::base
