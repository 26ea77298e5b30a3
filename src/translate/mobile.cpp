/*
 * Turns mobile network values into codes, names and readable time zones. The two text translators
 * first swap the element's text for a number through ConvertToCode, and write nothing if that
 * fails.
 */
#include "translate/mobile.h"

#include <cstdlib>

#include <fmt/format.h>

#include "base/text.h"
#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

// Replaces the element's text by its number, which enrichment reads next.
bool ConvertToCode(Element& e, std::string_view text) {
  // Text that does not parse becomes -1, so one test rejects it together with negative numbers.
  const int64_t code = base::ParseDecimal<int64_t>(text).value_or(-1);
  if (code >= 0) e.IE.Value = static_cast<uint64_t>(code);
  return code >= 0;
}

// The sign is written apart from the hours because -30 / 60 is 0, which would lose the minus of
// "-0:30".
std::string FormatZone(std::string_view reference, int minutes) {
  const int size = std::abs(minutes);
  return fmt::format("{}{}{}:{:02}", reference, minutes < 0 ? '-' : '+', size / 60, size % 60);
}

}  // namespace

void threeGppMccString(Element& e, std::string_view text) {
  if (ConvertToCode(e, text)) Enum<netenum::ItuMccDetail, KeepLevel::Always, "code">(e);
}

void threeGppMncString(Element& e, std::string_view text) {
  if (ConvertToCode(e, text)) Copy<"code">(e);
}

// The upper byte counts quarter hours in swapped BCD digits (TS 24.008, section 10.5.3.8).
void threeGppTimezone(Element& e, uint64_t word) {
  // In 0x2201 the tens are 2 and the units 2, so 22 quarters make 330 minutes, "GMT+5:30"; bit
  // 0x800 is the sign.
  const int tens = word >> 8 & 7, units = word >> 12 & 0xF, daylightHours = word & 3;
  const int quarters = units > 9 ? 0 : tens * 10 + units;
  const int minutes = quarters * (word & 0x800 ? -15 : 15);
  e.Set("tz", FormatZone("GMT", minutes));
  e.Set("offset", FormatZone("UTC", minutes + daylightHours * 60));
  e.SetEnum(netenum::ThreeGppTimezoneDSTName, "dst.value", "dst.offset", daylightHours);
}

// The first byte is the type and the rest is written as hex, undecoded.
void threeGppUli(Element& e, base::ByteView bytes) {
  if (bytes.empty()) return;
  e.SetEnum(netenum::ThreeGppUliTypeName, "type.id", "type.name", bytes[0]);
  e.Set("loc.info", base::EncodeHex(bytes.subspan(1)));
}

}  // namespace marrowgate::translate
