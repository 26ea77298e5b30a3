/*
 * Tests the dispatcher and the whole table of translators rather than single conversions. One
 * group checks order, unknown codes and coverage of the codes and the schema's syntaxes. The other
 * feeds a broad set of values from EveryKindAndItsExtremes to each code, and checks that the
 * output can be encoded, that it goes in the right direction, and that WritesUnchanged tells the
 * truth.
 */
#include <algorithm>
#include <limits>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "snmp/def/syntax.h"
#include "testkit/paths.h"
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

using namespace std::chrono_literals;

// Repeats the constant of translate.cpp, which is local to that file. If only that one grows, the
// loops below pass over the new codes.
constexpr uint32_t kCodeCount = 1100;

TEST(TranslateRecord, GoesOnPastUnknownCodesAndLetsTheLastWriteWin) {
  jzdata::DecodedRecord decoded;
  // The members are name, value, reverse flag and code. Codes kCodeCount and UINT32_MAX have no
  // translator, so "b" never appears. The text "five" is no integer for code 266 and writes
  // nothing, so the 4 before it stays the last write to "a". The reversed 6 lands in RevFields and
  // leaves the forward "a" alone.
  decoded.IEs = {
      {"a"_field, 1U, false, 1},          {"b"_field, 2U, false, kCodeCount},
      {"b"_field, 3U, false, UINT32_MAX}, {"a"_field, 4U, false, 266},
      {"a"_field, "five", false, 266},    {"a"_field, 6U, true, 1},
  };
  TranslateRecord(decoded, {});
  EXPECT_EQ(Describe(decoded.Record.Fields), "a=int:4");
  EXPECT_EQ(Describe(decoded.Record.RevFields), "a=6");
}

TEST(Translators, CoverEveryCode) {
  // A code that writes nothing on purpose needs a row too, as 472 has with skip.
  for (uint32_t code = 0; code < kCodeCount; ++code) EXPECT_TRUE(HasTranslator(code)) << code;
}

TEST(Translators, CoverEverySyntaxOfTheSchema) {
  using testkit::Must;
  const auto schema =
      Must(base::ParseJson(Must(base::ReadFile(testkit::SourcePath("etc/schemas/object.json")))));
  std::vector<std::string_view> untranslated;
  for (const auto& syntax : schema.at_pointer("/$defs/syntax/enum").as_array()) {
    const std::string_view name = syntax.as_string();
    // A name that LookupSyntax does not know becomes UINT32_MAX, which has no translator, so it is
    // reported in the same list.
    if (!HasTranslator(def::LookupSyntax(name).value_or(UINT32_MAX))) untranslated.push_back(name);
  }
  // Sorted so that the order of the schema does not matter.
  std::ranges::sort(untranslated);

  // The SNMP processor hands these to its enrichers instead.
  EXPECT_EQ(base::Join(untranslated, " "),
            "CiscoRttMonTargetAddress CiscoTicksRttMonEchoAdminPrecision "
            "CiscoTicksRttMonEchoAdminPrecisionWithHigh");
}

std::vector<Value> EveryKindAndItsExtremes() {
  using Double = std::numeric_limits<double>;
  using Float = std::numeric_limits<float>;
  // The values sit at the edges of conversions: 0x1p63 is the first double past INT64_MAX and
  // 0x1p64 the first past UINT64_MAX. Texts that look like numbers, addresses or times reach the
  // parsers.
  std::vector<Value> values = {{},
                               true,
                               0U,
                               1U,
                               2U,
                               255U,
                               UINT32_MAX,
                               1UL << 63,
                               UINT64_MAX,
                               0,
                               -1,
                               INT64_MIN,
                               INT64_MAX,
                               -0.0,
                               1.5,
                               -1.5,
                               0x1p63,
                               0x1p64,
                               Double::max(),
                               Double::lowest(),
                               Double::denorm_min(),
                               Double::infinity(),
                               Double::quiet_NaN(),
                               Float::max(),
                               -Float::infinity(),
                               Float::quiet_NaN(),
                               "",
                               "-1",
                               "1e308",
                               "nan",
                               "-inf",
                               "::1",
                               "\xff",
                               "99991231235959Z",
                               Ip("0.0.0.0"),
                               Ip("::ffff:1.2.3.4"),
                               base::Time::min(),
                               base::Time::max(),
                               Value::TextList({"a"}),
                               Value::UintList({}),
                               Value::UintList({0U, UINT64_MAX}),
                               Value::IntList({INT64_MIN}),
                               Value::List({Value()}),
                               Value::Map({{"a", 1}}),
                               jzdata::FlowDirection{1},
                               jzdata::FlowState{-1},
                               jzdata::FlowEncryption{INT64_MAX},
                               Hex("7f800000"),
                               Hex("fff00000 00000000")};
  // The lengths include those of addresses (4 and 16), of addresses after a route distinguisher
  // (12 and 24), and 7 to 9, on both sides of the limit of ShortHwAddress. With four fills this
  // adds 48 values.
  for (const size_t size : {0, 1, 2, 4, 7, 8, 9, 11, 12, 16, 24, 64}) {
    for (const uint8_t fill : {0x00, 0x7F, 0x80, 0xFF}) {
      values.push_back(Value::FromBytes(base::Bytes(size, fill)));
    }
  }
  return values;
}

// With the sanitizers on, this also finds overflows, wild casts and reads past the end.
TEST(Translators, WriteOnlyEncodableFieldsInTheElementsDirection) {
  // A precision of 1ns makes counts of time largest, which puts the range checks to work, and
  // keeping all ids has the most fields written.
  const jzdata::TranslateOptions options{1ns, 1ns, 1, true, jzdata::TranslateKeepID::All};
  // Codes that may write forward fields even for a reversed element.
  const std::set<uint32_t> alwaysForward = {317, 444, 518, 526};
  const std::vector<Value> values = EveryKindAndItsExtremes();
  jzdata::JsonEncoder encoder;
  for (uint32_t code = 0; code < kCodeCount; ++code) {
    for (size_t i = 0; i < values.size(); ++i) {
      // Built anew for each pair, because some translators change the element's value. The reverse
      // flag is set so that a translator which ignores the direction gives itself away in
      // record.Fields.
      jzdata::RawIE ie{"x"_field, values[i], true, code};
      jzdata::Record record;
      TranslateElement(ie, record, options);
      base::Buffer json;
      // The record has to encode whatever the value was; an empty one passes as well.
      ASSERT_TRUE(encoder.AppendFlat(json, record.RevFields)) << "code " << code << ", value " << i;
      ASSERT_TRUE(record.Fields.Empty() || alwaysForward.contains(code)) << "code " << code;
    }
  }
}

// Callers set such values themselves, so a translator that does more must not be listed.
TEST(Translators, ListOnlyThoseThatWriteAValueUnchanged) {
  std::vector<uint32_t> listed;
  for (uint32_t code = 0; code < kCodeCount; ++code) {
    const Value::Kind kind = WritesUnchanged(code);
    // Null marks a code that makes no promise, so there is nothing to check.
    if (kind == Value::Kind::Null) continue;
    listed.push_back(code);
    for (const Value& value : EveryKindAndItsExtremes()) {
      // The promise covers one kind of value. The samples include NaN and infinities, which
      // TranslateElement drops, so a code listed with a float kind would fail the size check
      // below.
      if (value.GetKind() != kind) continue;
      for (const bool rev : {false, true}) {
        jzdata::RawIE ie{"x"_field, value, rev, code};
        jzdata::Record record;
        TranslateElement(ie, record, kAllIDs);
        const jzdata::RecordFields& written = record.Select(rev);
        // Exactly one field, in the element's own direction, under its own name and equal to the
        // raw value: anything more would be lost by a caller that skips the translator.
        ASSERT_EQ(written.Size(), 1U) << "code " << code;
        ASSERT_TRUE(record.Select(!rev).Empty()) << "code " << code;
        ASSERT_TRUE(written.Find("x"_field) && *written.Find("x"_field) == value) << code;
      }
    }
  }
  // The counters, gauges and integers of SNMP.
  for (const uint32_t code : {266, 270, 272, 274, 276, 282}) {
    // Without this the test would also pass if WritesUnchanged returned Null for every code.
    EXPECT_TRUE(std::ranges::find(listed, code) != listed.end()) << code;
  }
}

}  // namespace

}  // namespace marrowgate::translate
