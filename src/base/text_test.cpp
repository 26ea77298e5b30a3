/*
 * Pins down the edges of the text, byte, time and ticker helpers with fixed inputs and results.
 * Most cases pair accepted values with near misses that must fail, and formatting is checked by
 * reading a value and writing it back. `Must` unwraps results expected to succeed, and `ErrorOf`
 * gives the message of a failure.
 */
#include "base/text.h"

#include <gmock/gmock.h>

#include "base/sequential_reader.h"
#include "base/thread.h"
#include "base/time_text.h"
#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using namespace std::chrono_literals;
using testkit::ErrorOf;
using testkit::Must;

TEST(Text, IntegersTakePrefixesAndMustFit) {
  const std::pair<std::string_view, int16_t> accepted[] = {
      {"0", 0},     {"010", 8},      {"0x20", 32}, {"0b11", 3},
      {"0o17", 15}, {"1_000", 1000}, {"+5", 5},    {"-32768", -32768}};
  for (const auto& [text, value] : accepted) EXPECT_EQ(Must(ParseInteger<int16_t>(text)), value);
  // Each text breaks one rule: "08" has a digit too large for octal, "1__0" a doubled underscore,
  // and 32768 is one above the largest `int16_t`.
  for (const auto* text :
       {"", "-", " 1", "1 ", "1x", "0x", "08", "_1", "1_", "1__0", "32768", "1.0"}) {
    EXPECT_FALSE(ParseInteger<int16_t>(text)) << text;
  }
  // Without prefixes a leading zero is just a digit; the same text gave 8 above.
  EXPECT_EQ(Must(ParseDecimal<int>("010")), 10);
  EXPECT_EQ(Must(ParseDecimal<uint64_t>("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(ErrorOf(ParseDecimal<uint64_t>("-0")), "parsing \"-0\": invalid syntax");
  // Sixty nines exceed even 128 bits, so the parser must limit the value while it reads.
  EXPECT_THAT(ErrorOf(ParseDecimal<uint64_t>(std::string(60, '9'))),
              testing::EndsWith("out of range"));
}

TEST(Text, QuotingEscapesWhatCannotBeShown) {
  // The length is given because the text holds a NUL. The byte ff is not UTF-8 and gets escaped,
  // while c3 a9 is a printable letter and stays.
  EXPECT_EQ(Quote(std::string_view("a\"\n\0\xff\xc3\xa9", 7)), "\"a\\\"\\n\\x00\\xff\xc3\xa9\"");
}

TEST(Bytes, Base64IsStrict) {
  // Lengths 0 to 4 cover every remainder modulo 3, and so every amount of padding.
  for (const std::string_view plain : {"", "f", "fo", "foo", "\xff\xfe\xfd\xfc"}) {
    for (const Padding padding : {Padding::Required, Padding::Omitted}) {
      EXPECT_EQ(AsText(DecodeBase64(EncodeBase64(AsBytes(plain), padding), padding).value()),
                plain);
    }
  }
  EXPECT_EQ(EncodeBase64(AsBytes("fo")), "Zm8=");
  for (const auto* text : {"Zm8", "Z===", "Zm8=\n", "Z=8=", "Zm-="})
    EXPECT_FALSE(DecodeBase64(text));
}

TEST(Bytes, ShortNumbersExtendAndLongOnesAreZero) {
  // The top bit of the first byte given is the sign, however few bytes there are: 80 00 00 is
  // -2^23.
  EXPECT_EQ(BigBytesToInt32(Bytes{0xff}), -1);
  EXPECT_EQ(BigBytesToInt32(Bytes{0x80, 0, 0}), -8388608);
  EXPECT_EQ(BigBytesToUint64(Bytes(9, 1)), 0U);
  // Four bytes are read as a single-precision number and widened.
  EXPECT_EQ(BigBytesToFloat64(Bytes{0x3f, 0x80, 0, 0}), 1.0);
}

TEST(SequentialReader, NeverPassesTheEnd) {
  const Bytes data = {1, 2, 3, 4, 5};
  SequentialReader reader(data);
  EXPECT_EQ(reader.NextBigUint32(), 0x01020304U);
  EXPECT_FALSE(reader.NextIPv4());
  // Neither failed read may move the cursor, or the next line would not find the last byte. Cut
  // short, that read gives 5 and not 0x05000000.
  EXPECT_THROW(reader.NextBigUint16Unsafe(), std::out_of_range);
  EXPECT_EQ(reader.NextBigUint32(), 5U);
  EXPECT_EQ(reader.NextBigUint24(), 0U);
}

TEST(TimeText, DurationsReadBackAsWritten) {
  for (const auto* text : {"0s", "30ns", "1.5\u00b5s", "300ms", "-1.5s", "1m30s", "2h0m0.25s"}) {
    EXPECT_EQ(FormatDuration(Must(ParseDuration(text))), text);
  }
  // "9999999h" is about 3.6e19 nanoseconds, more than a signed 64-bit count can hold.
  for (const auto* text : {"", "5", "s", ".s", "soon", "1d", "9999999h"}) {
    EXPECT_FALSE(ParseDuration(text)) << text;
  }
  // A bare number is taken as milliseconds, and a negative one gives way to the default.
  EXPECT_EQ(ParseOrDefault("250", 1s), 250ms);
  EXPECT_EQ(ParseOrDefault("-5", 1s), 1s);
}

TEST(TimeText, TicksRoundHalfAwayFromZero) {
  EXPECT_EQ(TimeTicksConv(1499, "ms", "sec"), 1U);
  EXPECT_EQ(TimeTicksConv(1500, "ms", "sec"), 2U);
  EXPECT_EQ(TimeTicksConv(7, "sec", "ns"), 7'000'000'000U);
  // From "min" the number comes back unchanged; to "min" it gives 0.
  EXPECT_EQ(TimeTicksConv(42, "min", "sec"), 42U);
  EXPECT_EQ(TimeTicksConv(42, "sec", "min"), 0U);
}

TEST(TimeText, Asn1TimesAreChecked) {
  const auto millis = [](Result<Asn1Time> time) { return Must(time).time_since_epoch().count(); };
  // Two-digit years turn at 50: 49 is 2049 and 50 is 1950.
  EXPECT_EQ(millis(ParseAsn1UTCTime("4912312359Z")), 2524607940000);
  EXPECT_EQ(millis(ParseAsn1UTCTime("5001010000Z")), -631152000000);
  // The offset is subtracted: 05:04:05 at +0200 is 03:04:05 UTC.
  EXPECT_EQ(millis(ParseAsn1UTCTime("240102050405+0200")), 1704164645000);
  EXPECT_EQ(millis(ParseAsn1GeneralizedTime("99991231235959Z")), 253402300799000);
  // In turn: no zone, 30 February, second 60, and no seconds.
  for (const auto* text :
       {"20240102153045", "20240230153045Z", "20240102153060Z", "202401021530Z"}) {
    EXPECT_FALSE(ParseAsn1GeneralizedTime(text)) << text;
  }
}

TEST(Ticker, KeepsItsRateAndDropsMissedTicks) {
  Ticker ticker(10s);
  const Instant first = ticker.Due();
  ticker.Advance(first + 1s);
  EXPECT_EQ(ticker.Due(), first + 10s);
  // The tick due at 10 s is 35 s late, so those at 20, 30 and 40 s are dropped and the next stays
  // on the 10 s grid.
  ticker.Advance(first + 45s);
  EXPECT_EQ(ticker.Due(), first + 50s);
}

}  // namespace
}  // namespace marrowgate::base
