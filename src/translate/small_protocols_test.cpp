/*
 * Runs raw values through their codes with ExpectCases and compares the fields written.
 */
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

TEST(SmallProtocols, CertificateTimesUseTheTimestampPrecision) {
  // Years 9999 and 1 fit in milliseconds but not in nanoseconds, so the 1ns cases expect nothing.
  // Codes 33 and 34 each reject the other's form, while 32 takes both. The time at +0100 must come
  // out an hour earlier in UTC.
  ExpectCases({
      {32, "99991231235959Z", "x=253402300799000"},
      {32, "99991231235959Z", "", {.TimestampPrecision = 1ns}},
      {32, "00010101000000Z", "", {.TimestampPrecision = 1ns}},
      {32, "240102030405Z", "x=1704164645", {.TimestampPrecision = 1s}},
      {33, "20240102040405.25+0100", "x=1704164645250", {.DurationPrecision = 1s}},
      {33, "240102030405Z", ""},
      {34, "500101000000Z", "x=int:-631152000000"},
      {34, "20240102030405Z", ""},
  });
}

TEST(SmallProtocols, CodesFractionsAndVersions) {
  // Minor version 5 is the last with a name; 6 takes the fallback text.
  ExpectCases({
      {155, 69U,
       R"(x.class.id=2 x.class.name="Success" x.resp.code.id=205 x.resp.code.name="Content")",
       kAllIDs},
      {155, 1U, R"(x.class.name="Request" x.req.method.name="GET")"},
      {155, 0U, ""},
      {471, 0x18000U, "x=f32:1.5"},
      {507, 64U, "x=f32:25"},
      {635, 0x305U, R"(x.ver="TLS 1.4")"},
      {635, 0x306U, R"-(x.ver="unknown (major: 3, minor: 6)")-"},
  });
}

}  // namespace
}  // namespace marrowgate::translate
