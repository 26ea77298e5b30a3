/*
 * Checks the mobile translators with tables of element code, raw value and expected fields,
 * covering both well-formed input and text that must be refused.
 */
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

TEST(Mobile, CodesAreDecimalAndNotNegative) {
  ExpectCases({
      {17, "310", R"(x.code=310 x.name="United States")", kNoIDs},
      {17, " 310", ""},
      {17, "31a", ""},
      {17, "-1", ""},
      {19, "+010", "x.code=10"},
      {23, Hex("82 00ff"), R"(x.loc.info="00ff" x.type.name="TAI and ECGI")"},
      {23, Hex(""), ""},
  });
}

// 0x2800 is minus two quarters, so its hour part is zero and the sign must survive without it. In
// 0xA903 the units digit is 10, not a decimal digit, and the zone falls back to zero.
TEST(Mobile, TimeZonesSignTheirMinutesToo) {
  ExpectCases({
      {22, 0x2201U, R"(x.dst.offset="+1" x.offset="UTC+6:30" x.tz="GMT+5:30")"},
      {22, 0x2B01U, R"(x.dst.offset="+1" x.offset="UTC-7:00" x.tz="GMT-8:00")"},
      {22, 0x2800U, R"(x.dst.offset="0" x.offset="UTC-0:30" x.tz="GMT-0:30")"},
      {22, 0x6801U, R"(x.dst.offset="+1" x.offset="UTC-0:30" x.tz="GMT-1:30")"},
      {22, 0xA903U, R"(x.dst.offset="Reserved" x.offset="UTC+3:00" x.tz="GMT+0:00")"},
  });
}

}  // namespace
}  // namespace marrowgate::translate
