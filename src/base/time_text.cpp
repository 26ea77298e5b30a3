/*
 * Turns text into durations and times, and back again. Most reading helpers take a `string_view`
 * by reference and cut what they have read off its front, so a refused piece stays there for the
 * next step to trip over. The two ASN.1 readers differ in how they find the year and in whether
 * seconds may be missing; the rest of the date goes through one shared routine. The parsers keep
 * the whole input beside the part being consumed, because their errors quote all of it.
 */
#include "base/time_text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <span>

#include "base/text.h"

namespace marrowgate::base {
namespace {

using namespace std::chrono;

struct Unit {
  std::string_view Name;
  Duration Length;
};

constexpr Unit kTickUnits[] = {{"sec", 1s}, {"ds", 100ms}, {"cs", 10ms},
                               {"ms", 1ms}, {"us", 1us},   {"ns", 1ns}};
// U+00B5 is the micro sign and U+03BC the Greek letter mu. They look the same on screen, so both
// are read; FormatDuration writes the first.
constexpr Unit kDurationUnits[] = {{"ns", 1ns}, {"us", 1us}, {"\u00b5s", 1us}, {"\u03bcs", 1us},
                                   {"ms", 1ms}, {"s", 1s},   {"m", 1min},      {"h", 1h}};

std::optional<Duration> FindUnit(std::span<const Unit> units, std::string_view name) {
  const auto unit = std::ranges::find(units, name, &Unit::Name);
  return unit == units.end() ? std::nullopt : std::optional(unit->Length);
}

template <typename Predicate>
std::string_view TakeWhile(std::string_view& text, Predicate matches) {
  const auto taken = text.substr(0, std::ranges::find_if_not(text, matches) - text.begin());
  text.remove_prefix(taken.size());
  return taken;
}

// ".25" for 250 of 3 digits, and nothing for 0.
std::string Fraction(uint64_t value, int digits) {
  // Without this, trimming the zeros of ".000" would leave a bare point.
  if (value == 0) return {};
  // The padding keeps the place value: 5 of 3 digits is ".005", not ".5".
  std::string text = fmt::format(".{:0{}}", value, digits);
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

std::string Format(Time time, const char* format, std::tm* (*split)(const time_t*, std::tm*)) {
  // `floor` goes to the earlier second before 1970 as well: half a second before the epoch is
  // second -1, which FormatRfc3339 relies on for its decimals.
  const time_t whole = floor<seconds>(time).time_since_epoch().count();
  std::tm parts{};
  split(&whole, &parts);
  char text[128];
  // `strftime` returns 0 when the result does not fit the buffer, which makes the text empty.
  return {text, std::strftime(text, sizeof text, format, &parts)};
}

// Takes two digits that are at most `limit`; gives -1 and takes nothing otherwise.
int TakePair(std::string_view& text, int limit) {
  if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) return -1;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  if (value > limit) return -1;
  text.remove_prefix(2);
  return value;
}

std::optional<minutes> ParseZone(std::string_view text) {
  if (text == "Z") return 0min;
  if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return {};
  const int sign = text[0] == '-' ? -1 : 1;
  text.remove_prefix(1);
  const int hour = TakePair(text, 24);
  const int minute = TakePair(text, 60);
  if (hour < 0 || minute < 0) return {};
  return minutes(sign * (hour * 60 + minute));
}

std::optional<Asn1Time> ParseAfterYear(int inYear, std::string_view text, bool needsSeconds) {
  // A pair that is refused stays in the text and gives -1, so one check after all five is enough.
  // Missing seconds leave the zone untouched, while a second of 60 stays in front of it and makes
  // ParseZone fail.
  const int inMonth = TakePair(text, 12);
  const int inDay = TakePair(text, 31);
  const int hour = TakePair(text, 23);
  const int minute = TakePair(text, 59);
  const int second = TakePair(text, 59);
  if (std::min({inMonth, inDay, hour, minute}) < 0 || (second < 0 && needsSeconds)) return {};

  int millis = 0;
  // A mark without a digit after it is not taken, and ParseZone then refuses it.
  if (second >= 0 && text.size() > 1 && (text[0] == '.' || text[0] == ',') && IsDigit(text[1])) {
    text.remove_prefix(1);
    const std::string_view digits = TakeWhile(text, IsDigit);
    // Fills up or cuts to three digits: ".5" gives 500 and ".1239" gives 123.
    for (size_t i = 0; i < 3; ++i) millis = millis * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  }

  const year_month_day date{year(inYear), month(inMonth), day(inDay)};
  const auto offset = ParseZone(text);
  // TakePair lets 00 through and knows no month lengths; `ok` refuses month 0, day 0 and 30
  // February.
  if (!date.ok() || !offset) return {};
  // Local time minus its offset is UTC: 12:00 at +0200 is 10:00.
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(std::max(second, 0)) +
         milliseconds(millis) - *offset;
}

}  // namespace

std::optional<Duration> ParseTimeUnit(std::string_view unit) { return FindUnit(kTickUnits, unit); }

uint64_t TimeTicksConv(uint64_t value, Duration from, Duration to) {
  // Unsigned multiplication wraps instead of overflowing.
  if (from >= to) return value * static_cast<uint64_t>(from / to);
  // Halves round up: 1500 ms are 2 sec, and 1499 ms are 1.
  return static_cast<uint64_t>(
      std::round(static_cast<double>(value) / static_cast<double>(to / from)));
}

uint64_t TimeTicksConv(uint64_t value, std::string_view from, std::string_view to) {
  const auto source = ParseTimeUnit(from);
  const auto target = ParseTimeUnit(to);
  // Checked before the target, so the value also survives when both units are unknown.
  if (!source) return value;
  return target ? TimeTicksConv(value, *source, *target) : 0;
}

Result<Duration> ParseDuration(std::string_view text) {
  const auto invalid = [text] { return Fail("invalid duration {}", Quote(text)); };
  std::string_view rest = text;
  const bool negative = rest.starts_with('-');
  if (negative || rest.starts_with('+')) rest.remove_prefix(1);
  // Zero is the one number that needs no unit, with or without a sign.
  if (rest == "0") return Duration::zero();
  if (rest.empty()) return invalid();

  __int128 total = 0;
  while (!rest.empty()) {
    const std::string_view whole = TakeWhile(rest, IsDigit);
    std::string_view decimals;
    if (rest.starts_with('.')) {
      rest.remove_prefix(1);
      decimals = TakeWhile(rest, IsDigit);
    }
    // The unit runs up to the next digit or point, so "1h30m" splits before the 3 and "ms" is
    // never taken for "m".
    const auto unit =
        FindUnit(kDurationUnits, TakeWhile(rest, [](char c) { return c != '.' && !IsDigit(c); }));
    // ".5s" has no whole part and counts from 0.
    const auto count = ParseDecimal<int64_t>(whole.empty() && !decimals.empty() ? "0" : whole);
    if (!unit || !count) return invalid();

    __int128 numerator = 0;
    __int128 denominator = 1;
    // Eighteen digits keep the numerator below 10^18, so even times an hour in nanoseconds it fits
    // 128 bits. For "1.5h" the decimals add 5 * 3.6e12 / 10 ns to the 3.6e12 of the whole hour.
    for (const char digit : decimals.substr(0, 18)) {
      numerator = numerator * 10 + (digit - '0');
      denominator *= 10;
    }
    total += __int128{*count} * unit->count() + numerator * unit->count() / denominator;
    // Checked after each part, so the sum cannot grow past 128 bits however many parts follow. The
    // sign is applied last, and a total within this limit can be negated.
    if (total > std::numeric_limits<int64_t>::max()) return invalid();
  }
  return Duration(static_cast<int64_t>(negative ? -total : total));
}

Duration ParseOrDefault(std::string_view text, Duration fallback) {
  // "1500" is 1.5 s. A bare "-5" fails here and then lacks a unit, so it gives the fallback, but
  // "-5s" is read as a negative duration.
  if (const auto millis = ParseDecimal<int64_t>(text); millis && *millis >= 0) {
    return Millis(*millis);
  }
  return ParseDuration(text).value_or(fallback);
}

std::string FormatDuration(Duration duration) {
  if (duration == Duration::zero()) return "0s";
  const std::string_view sign = duration < Duration::zero() ? "-" : "";
  const auto bits = static_cast<uint64_t>(duration.count());
  // Negating the unsigned bits gives the magnitude even of the lowest int64, whose negation has no
  // signed value.
  const uint64_t nanos = sign.empty() ? bits : -bits;
  if (nanos < 1'000) return fmt::format("{}{}ns", sign, nanos);
  if (nanos < 1'000'000) {
    return fmt::format("{}{}{}\u00b5s", sign, nanos / 1'000, Fraction(nanos % 1'000, 3));
  }
  if (nanos < 1'000'000'000) {
    return fmt::format("{}{}{}ms", sign, nanos / 1'000'000, Fraction(nanos % 1'000'000, 6));
  }
  const uint64_t whole = nanos / 1'000'000'000;
  std::string text(sign);
  if (whole >= 3600) text += fmt::format("{}h", whole / 3600);
  // Minutes appear whenever hours do, even as zero: 3600 s is "1h0m0s".
  if (whole >= 60) text += fmt::format("{}m", whole / 60 % 60);
  return text + fmt::format("{}{}s", whole % 60, Fraction(nanos % 1'000'000'000, 9));
}

std::string FormatRfc3339(Time time) {
  const int64_t nanos = time.time_since_epoch().count() % 1'000'000'000;
  return FormatUtc(time, "%Y-%m-%dT%H:%M:%S") +
         Fraction(nanos < 0 ? nanos + 1'000'000'000 : nanos, 9) + "Z";
}

std::string FormatUtc(Time time, const char* format) { return Format(time, format, gmtime_r); }
std::string FormatLocal(Time time, const char* format) { return Format(time, format, localtime_r); }

Result<Asn1Time> ParseAsn1UTCTime(std::string_view text) {
  std::string_view rest = text;
  if (const int inCentury = TakePair(rest, 99); inCentury >= 0) {
    // 49 means 2049 and 50 means 1950.
    const int inYear = inCentury + (inCentury >= 50 ? 1900 : 2000);
    if (const auto time = ParseAfterYear(inYear, rest, false)) return *time;
  }
  return Fail("cannot parse {} as UTCTime", Quote(text));
}

Result<Asn1Time> ParseAsn1GeneralizedTime(std::string_view text) {
  std::string_view rest = text;
  const int century = TakePair(rest, 99);
  if (const int inCentury = TakePair(rest, 99); century >= 0 && inCentury >= 0) {
    if (const auto time = ParseAfterYear(century * 100 + inCentury, rest, true)) return *time;
  }
  return Fail("cannot parse {} as GeneralizedTime", Quote(text));
}

}  // namespace marrowgate::base
