/*
 * Checks the sFlow rows by their codes. Each case gives a code, a raw value, the expected fields
 * and sometimes options, and an empty expectation means that nothing is written. The C++ type of
 * the raw value matters, because 5, 5U and 5.0 are different kinds to the translators. Expected
 * fields stand in name order, not in the order of writing.
 */
#include <cmath>

#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

constexpr jzdata::TranslateOptions kNorm1{.PercentNorm = 1};

// The grouping is only for the reader of a test. All words are joined as eight hex digits each, so
// {1, 2} becomes 0000000100000002, which is big-endian.
Value Words(const std::vector<std::vector<uint32_t>>& groups) {
  std::string digits;
  for (const auto& words : groups) {
    for (const uint32_t word : words) digits += fmt::format("{:08x}", word);
  }
  return Hex(digits);
}

// UINT32_MAX is a marker for the 32-bit row 569 but an ordinary count for the 64-bit row 570. The
// plain 5 is signed and is not read. Row 565 sets the timestamp precision to show that ticks
// ignore it: 2500 us still become 2 ms.
TEST(Sflow, CountersDropTheMarkerOfTheirOwnWidth) {
  ExpectCases({
      {569, UINT32_MAX - 1, "x=4294967294"},
      {569, UINT32_MAX, ""},
      {569, 5, ""},
      {570, UINT32_MAX, "x=4294967295"},
      {570, UINT64_MAX, ""},
      {565, 2500U, "x=2", {.TimestampPrecision = 1ns}},
      {561, 3U, "x=3000000000", {.DurationPrecision = 1ns}},
      {561, UINT32_MAX, ""},
  });
}

TEST(Sflow, ReadingsBecomeBaseUnits) {
  ExpectCases({
      {522, 1500U, "x=f64:1.5"},
      {555, 2'500'000U, "x=f64:2.5"},
      {525, UINT32_MAX, ""},
      {577, 3300U, "x=f64:3.3"},
      {558, -1, "x=f64:-0.1"},
      {558, UINT32_MAX, ""},
      {557, 4294967295.0, ""},
      {557, double{NAN}, ""},
      {573, 2U, "x=f64:2000"},
      {573, 1e308, ""},
      {553, 9850, "x=f64:98.5"},
      {553, -INT32_MAX, ""},
      {553, INT32_MIN, "x=f64:-21474836.48"},
      {553, 9850U, ""},
      {520, -0.94f, "x=f32:-0.94"},
      {520, -0.96f, ""},
      {520, INFINITY, ""},
  });
}

// Unlike other readings, an unknown percentage is written as 0. Row 549 reads floats alone, so 1U
// gives 0 as well. Row 547 divides 2500 by 100 to get 25, or 0.25 under a norm of 1.
TEST(Sflow, PercentagesAreZeroWhenUnknown) {
  ExpectCases({
      {545, -1, "x=f64:0"},
      {545, UINT32_MAX, "x=f64:0"},
      {547, "25", "x=f64:0"},
      {547, 2500, "x=f64:25"},
      {547, 2500, "x=f64:0.25", kNorm1},
      {549, 1U, "x=f64:0"},
      {549, 0.25, "x=f64:25"},
      {552, 250U, "x=f64:0.25", kNorm1},
  });
}

TEST(Sflow, OpticalModuleSummarisesTheLanesThatKnowAValue) {
  constexpr uint32_t kNone = UINT32_MAX;
  const std::vector<uint32_t> module = {kNone, 2, 3300, static_cast<uint32_t>(-1000)};
  // The two bias currents add up to 7,000,000,000, more than 32 bits hold, so the average checks
  // the width of the sum.
  const std::vector<uint32_t> first = {1, 4'000'000'000, 200, 100, 300, kNone, 20, 10, 30, kNone};
  // This lane alone knows the outgoing wavelength, so all three of its statistics are 850. Its
  // unknown incoming maximum leaves the first lane's 30. Neither lane knows the incoming
  // wavelength, which therefore has no fields.
  const std::vector<uint32_t> second = {2, 3'000'000'000, 400, 150, 500, 850, 21, 5, kNone, kNone};
  const std::string moduleFields =
      "netif.sfp.module.lanes=2 netif.sfp.module.temp.degrees=f64:-1 "
      "netif.sfp.module.voltage.volts=f64:3.3";
  const std::string laneFields =
      "netif.sfp.lanes.bias.current.out_avg=f64:3500000000 "
      "netif.sfp.lanes.bias.current.out_max=4000000000 "
      "netif.sfp.lanes.bias.current.out_min=3000000000 "
      "netif.sfp.lanes.power.in_avg=f64:20.5 "
      "netif.sfp.lanes.power.in_max=30 netif.sfp.lanes.power.in_min=5 "
      "netif.sfp.lanes.power.out_avg=f64:300 "
      "netif.sfp.lanes.power.out_max=500 netif.sfp.lanes.power.out_min=100 "
      "netif.sfp.lanes.wavelen.out_avg=f64:850 "
      "netif.sfp.lanes.wavelen.out_max=850 netif.sfp.lanes.wavelen.out_min=850 ";
  // A lane count larger than the data loses every lane but keeps the module's fields. Three words
  // are too few even for the module.
  ExpectCases({
      {518, Words({module, {2}, first, second}), laneFields + moduleFields},
      {518, Words({module, {3}, first, second}), moduleFields},
      {518, Words({module, {0x20000000}, first}), moduleFields},  // its size is 0 in 32 bits
      {518, Words({module}), moduleFields},
      {518, Words({{1, 2, 3}}), ""},
  });
}

// The nonzero padding in 0x0001FFFF must not show in the address. A second adapter without its
// address count, or a count beyond the data, discards the complete entries too.
TEST(Sflow, HostAdaptersAreWrittenWholeOrNotAtAll) {
  ExpectCases({
      {517, Words({{2}, {1, 2, 0x0A0B0C0D, 0x0E0F0000, 0, 0x0001FFFF}, {7, 0}}),
       R"(netif.index=[1,7] netif.mac.addr=["0a:0b:0c:0d:0e:0f","00:00:00:00:00:01"])"},
      {517, Words({{1}, {7, 0}}), "netif.index=[7] netif.mac.addr=[]"},
      {517, Words({{2}, {7, 0}, {8}}), ""},
      {517, Words({{1}, {7, UINT32_MAX, 0, 0}}), ""},
      {517, Words({{0}}), ""},
  });
}

// A length of 0 writes an empty name, while a missing length writes none. In the last case the
// oversized length takes all remaining bytes, so the destination's charset is read past the end as
// 0.
TEST(Sflow, UserNamesArePaddedAndMayBeCutShort) {
  ExpectCases({
      {526, Words({{106, 3, 0x61626300}, {3, 3, 0x61626300}}),
       R"(flow.dst.user.charset.name="US-ASCII" flow.dst.user.name="unsupported charset: 616263" )"
       R"(flow.src.user.charset.name="UTF-8" flow.src.user.name="abc")"},
      {526, Words({{3, 0}, {106}}),
       R"(flow.dst.user.charset.name="UTF-8" flow.src.user.charset.name="US-ASCII" )"
       R"(flow.src.user.name="")"},
      {526, Words({{106, UINT32_MAX, 0x00616200}}),
       R"-(flow.dst.user.charset.name="unknown (0)" flow.src.user.charset.name="UTF-8" )-"
       R"(flow.src.user.name="ab")"},
  });
}

// The suite's number appears only in the case that asks for all IDs. Interface 0x40000102 is
// dropped by row 543 and kept by row 544, which in turn drops a value wider than 32 bits. Row 538
// writes its sample only when the option is set.
TEST(Sflow, PackedWordsAndNames) {
  ExpectCases({
      {581, Hex("000fac04"), R"(x.id=4 x.name="CCMP" x.oui="00:0f:ac")", kAllIDs},
      {581, Hex("00112201"), R"-(x.name="unknown (OUI: 00:11:22, ID: 1)" x.oui="00:11:22")-"},
      {543, 5U, "flow.x.netif.index=5"},
      {543, 0x40000102U, ""},
      {544, 0x40000102U, "flow.x.netif.index=1073742082"},
      {544, 0x200000007U, ""},
      {537, 1U, R"(x.admin.name="Up" x.oper.name="Down")"},
      {527, 0x8400000AU, R"(x.metric=10 x.proto.name="FSPF" x.type.name="Remote")"},
      {532, 3U, R"(x.arch="x86_64")"},
      {532, 99U, ""},
      {533, 4U, R"(x.distro="macOS" x.family="Darwin")"},
      {534, 2U, R"(x.method="GET")"},
      {534, UINT32_MAX, ""},
      {535, 999U, ""},
      {535, 1000U, R"(x.ver="1.0")"},
      {535, 1010U, R"(x.ver="1.10")"},
      {512, 64512U, R"-(x.asn=64512 x.label="unknown (64512)" x.org="unknown")-"},
      {512, UINT32_MAX, ""},
      {513, Hex(""), ""},
      {538, "00ff", ""},
      {538, "00ff", R"(x="00ff")", {.SflowFlowsKeepSamples = true}},
  });
}

}  // namespace
}  // namespace marrowgate::translate
