/*
 * Checks unit conversion from two sides. Tables of single cases pin the exact output of chosen
 * codes, with an empty string where no field may be written. A last test then reads the unit table
 * from the source tree and runs every parsed row against a fixed set of awkward values, so that a
 * new row is covered without a case of its own.
 */
#include "base/files.h"
#include "testkit/paths.h"
#include "translate/scaling.h"
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

// A value that does not fit is dropped, neither clamped nor wrapped. Code 665 multiplies by 8, so
// 2^61 - 1 gives 2^64 - 8 exactly, while 2^61 would need 2^64 and writes nothing. Fractions are
// cut off, 2.7 to 2, yet -0.5 is refused although cutting would make it 0. Codes 683 and 684
// differ in their treatment of zero: the second omits it, negative zero included.
TEST(Units, ScaleToUnsigned) {
  ExpectCases({
      {659, 5U, "x=40000"},                              // BandwidthKBytes
      {681, 3, "x=12"},                                  // BytesB4
      {693, "2.5", "x=2560"},                            // BytesKiB
      {683, UINT64_MAX, "x=18446744073709551615"},       // BytesB
      {665, (1UL << 61) - 1, "x=18446744073709551608"},  // BandwidthBytes, exact to the top
      {665, 1UL << 61, ""},
      {683, 2.7, "x=2"},
      {683, Hex("3fc00000"), "x=1"},
      {683, -5, ""},
      {683, -0.5, ""},
      {683, 0x1p64, ""},
      {683, "nan", ""},
      {683, 0U, "x=0"},
      {684, 0U, ""},
      {684, -0.0, ""},
  });
}

// No unit of the table has such a factor, but the core must not take one for a whole number.
TEST(Units, AnIntegerMeetsAFractionalFactorByDivisionOrInAFloat) {
  // Half of UINT64_MAX must come out as 9223372036854775807; going through a double would round it
  // up to 2^63. The product 3 * 2.5 = 7.5 is cut to 7, and 1.5 times UINT64_MAX does not fit, so
  // nothing is written.
  const struct {
    Value Raw;
    double Factor;
    std::string_view Fields;
  } cases[] = {
      {25U, 0.1, "x=2"},     {UINT64_MAX, 0.5, "x=9223372036854775807"},
      {-5, 0.1, ""},         {3, 2.5, "x=7"},
      {UINT64_MAX, 1.5, ""},
  };
  for (const auto& [raw, factor, fields] : cases) {
    jzdata::RawIE ie{.Name = "x"_field, .Value = raw};
    jzdata::Record record;
    Element element{ie, record, {}};
    assignScaledUint(element, Skip::Nothing, factor);
    EXPECT_EQ(Describe(record.Fields), fields) << factor;
  }
}

// The expected digits are those of double arithmetic: 3 * 0.1 gives 0.30000000000000004, where 3 /
// 10 would give 0.3, so a change of operation shows here. Text too small for a double becomes 0,
// but text or a product too large for one writes nothing.
TEST(Units, ScaleToFloat) {
  ExpectCases({
      {921, -125, "x=f64:-12.5"},  // TemperatureDeciC
      {921, 3, "x=f64:0.30000000000000004"},
      {927, 212U, "x=f64:100"},                 // TemperatureF
      {935, 300U, "x=f64:26.850000000000023"},  // TemperatureK
      {936, 0U, ""},
      {897, 120U, "x=f64:2"},                               // RateMin
      {1057, 1.55, "x=f64:1550"},                           // WavelengthMicroMeter
      {999, 2.5, "x=f64:2500", {.DurationPrecision = 1s}},  // OpTicksMicroSec
      {695, Hex("4029000000000000"), "x=f64:12.5"},         // Decibel
      {695, "1e-999", "x=f64:0"},
      {695, "1e999", ""},
      {695, "12.5x", ""},
      {695, Hex("0102"), ""},
      {695, 1.5F, ""},
      {707, 1e308, ""},  // CurrentGigaAmp
  });
}

// The norm is what a full share counts as: 55 percent stays 55 by default and becomes 0.55 with a
// norm of 1. Code 847 takes a fraction instead, so 0.5 becomes 50. Code 837 drops 255 but keeps 0,
// while 836 keeps 255 as a number.
TEST(Units, PercentagesFollowTheNorm) {
  ExpectCases({
      {835, 55U, "x=f64:55"},
      {835, 55U, "x=f64:0.55", {.PercentNorm = 1}},
      {841, 4250U, "x=f64:42.5"},
      {847, 0.5, "x=f64:50"},
      {847, 0.5, "x=f64:0.5", {.PercentNorm = 1}},
      {835, "55", ""},
      {836, 255U, "x=f64:255"},
      {837, 255U, ""},
      {837, 0U, "x=f64:0"},
  });
}

// Durations ignore the timestamp precision and timestamps ignore the duration precision, so
// several cases set the one that must have no effect. By default both come out in milliseconds:
// 12345 hundredths of a second are 123450. Fractions of a tick are cut before scaling, which turns
// 1.9 seconds into 1000.
TEST(Units, TimesFollowTheirOwnPrecision) {
  // An NTP time counts seconds from 1900, and 0x83aa7e80 of them reach 1970, so this is one second
  // later plus a fraction of 0x80000fff / 2^32, or 0.500000953 seconds.
  const Value ntp = Hex("83aa7e81 80000fff");
  ExpectCases({
      {971, 12345U, "x=123450", {.TimestampPrecision = 1s}},  // TicksCentiSec
      {971, 12345U, "x=123", {.DurationPrecision = 1s}},
      {967, 1.9, "x=1000"},  // TicksSec
      {967, -1, ""},
      {985, -1, ""},                          // TicksNanoSec, which would round to 0
      {961, 1'000'000U, "x=86400000000000"},  // TicksDay, beyond 64 bits on the way
      {961, 1'000'000U, "", {.DurationPrecision = 1ns}},
      {949, 1'700'000'000U, "x=1700000000000", {.DurationPrecision = 1s}},  // EpochSec
      {959, ntp, "x=1500000953", {.TimestampPrecision = 1ns}},              // EpochNanoSec
      {957, ntp, "x=1500000000", {.TimestampPrecision = 1ns}},              // EpochMicroSec
      {959, Hex("83aa7e80 ffffffff"), "x=999"},
      {959, Hex("83aa7e7f ffffffff"), ""},
      {959, 1U, ""},
  });
}

struct UnitRow {
  uint32_t Code;
  std::string Syntax;
  std::string Core;
};

std::vector<UnitRow> UnitRows() {
  using testkit::Must;
  const std::string table = Must(base::ReadFile(testkit::SourcePath("src/snmp/def/units.tsv")));
  std::vector<UnitRow> rows;
  for (const std::string_view line : base::Split(table, '\n')) {
    const std::vector<std::string_view> columns = base::Split(line, '\t');
    // Comment lines and lines without exactly five columns are passed over silently; the row count
    // checked in the test below guards against losing rows this way.
    if (line.starts_with('#') || columns.size() != 5) continue;
    rows.push_back({Must(base::ParseInteger<uint32_t>(columns[0])), std::string(columns[1]),
                    std::string(columns[3])});
  }
  return rows;
}

// A count, a duration or a time before 1970 that is negative has no unsigned form, and the unsigned
// cores must not wrap it into a huge number; nor may any row write a kind other than its core's.
TEST(Units, EveryRowWritesTheKindOfItsCoreAndNoNegativeAsUnsigned) {
  // The first four-byte value is -1 as a float, and the eight-byte one is an NTP time just before
  // 1970.
  const std::vector<Value> negative = {
      -1, INT64_MIN, -1.5, "-2", Hex("bf800000"), -0.5, Hex("83aa7e7f ffffffff")};
  const std::vector<Value> other = {
      0U, 1U, 7, 2.5, "12.5", UINT64_MAX, INT64_MAX, Hex("3fc00000"), Hex("83aa7e81 80000000")};
  const std::set<std::string> unsignedCores = {"ScaledUint", "Ticks", "Epoch", "NTPEpoch"};
  const std::vector<UnitRow> rows = UnitRows();
  // Must be changed together with the table whenever a row is added or removed.
  EXPECT_EQ(rows.size(), 426);
  for (const UnitRow& row : rows) {
    const bool isUnsigned = unsignedCores.contains(row.Core);
    for (const auto& [values, isNegative] :
         {std::pair(&negative, true), std::pair(&other, false)}) {
      for (size_t i = 0; i < values->size(); ++i) {
        jzdata::RawIE ie{.Name = "x"_field, .Value = (*values)[i], .Translate = row.Code};
        jzdata::Record record;
        TranslateElement(ie, record, {.DurationPrecision = 1ns, .TimestampPrecision = 1ns});
        const Value* written = record.Fields.Find("x"_field);
        // Writing nothing is a valid outcome for any pairing of row and value; just the fields
        // that do appear are judged.
        if (!written) continue;
        const auto kind = isUnsigned ? Value::Kind::Uint : Value::Kind::Float64;
        EXPECT_EQ(written->GetKind(), kind) << row.Syntax << ", value " << i;
        EXPECT_FALSE(isUnsigned && isNegative) << row.Syntax << " wrote " << Describe(*written);
      }
    }
  }
}

}  // namespace

}  // namespace marrowgate::translate
