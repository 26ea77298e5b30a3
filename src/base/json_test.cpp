/*
 * Checks the text that `MarshalJson` and the writers under it produce, and how `ParseJson` treats
 * a tail. Edge values sit on both sides of the points where the writers change method, and two
 * loops compare many inputs with a simpler reference.
 */
#include "base/json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using testkit::ErrorOf;
using testkit::Must;

template <typename Float>
std::string NumberText(Float value) {
  Buffer out;
  Must(AppendJsonNumber(out, value));
  return std::string(out.View());
}

TEST(Json, FloatsAreShortest) {
  // 1e-6 is the smallest power of ten written without an exponent, and 1e21 the first to have one
  // again. 2^64 is 18446744073709551616, but its shortest digits stop at 18446744073709552 and
  // zeros fill the rest.
  const std::pair<double, std::string_view> cases[] = {{0, "0"},
                                                       {1e6, "1000000"},
                                                       {-0.55, "-0.55"},
                                                       {1e-6, "0.000001"},
                                                       {1.5e-7, "1.5e-7"},
                                                       {1e-10, "1e-10"},
                                                       {1e21, "1e+21"},
                                                       {-0x1p64, "-18446744073709552000"},
                                                       {0x1p53, "9007199254740992"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text);
  // Widened to double this would print as 1.27999 and more digits, so floats need their own
  // overload.
  EXPECT_EQ(NumberText(1.28F), "1.28");
  EXPECT_EQ(NumberText(3e10F), "30000000000");
  EXPECT_EQ(ErrorOf(MarshalJson(double{NAN})), "json: unsupported value: NaN");
}

TEST(Json, AnyBytesMakeAValidString) {
  // The explicit length keeps the NUL. The \xff, the three bytes of a surrogate and the cut-off
  // \xc3 are replaced byte by byte, which makes five U+FFFD.
  const std::string text("<&>\"\\\n\0\x7f\xc3\xa9\xe2\x80\xa8\xff\xed\xa0\x80\xc3", 18);
  EXPECT_EQ(Must(MarshalJson(boost::json::string(text))),
            "\"\\u003c\\u0026\\u003e\\\"\\\\\\n\\u0000\x7f\xc3\xa9\\u2028\\ufffd\\ufffd\\ufffd\\uff"
            "fd\\ufffd\"");
}

TEST(Json, EveryByteIsEscapedTheSameWhereverItStandsInALongText) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string alone = Must(MarshalJson(boost::json::string(1, static_cast<char>(byte))));
    // Thirteen bytes are checked as two overlapping words, at 0 and 5, so the byte visits every
    // position of both. The text of `alone` is too short for that path and serves as the
    // reference.
    for (size_t at = 0; at < 13; ++at) {
      const std::string text(12, 'x');
      EXPECT_EQ(Must(MarshalJson(
                    boost::json::string(std::string(text).insert(at, 1, static_cast<char>(byte))))),
                '"' + std::string(text).insert(at, alone.substr(1, alone.size() - 2)) + '"');
    }
  }
}

TEST(Json, IntegersOfEveryLength) {
  const auto expect = [](auto value) {
    ASSERT_EQ(Must(MarshalJson(value)), std::to_string(value));
  };
  for (uint64_t n = 0; n < 10'000; ++n) {
    // The multiples repeat the digits in both halves of eight, as 1234 gives 12341234, or put them
    // above eight zeros; the shifted product varies the length.
    for (const uint64_t value : {n, n * 10'001, n * 100'000'000, n * 0x9e3779b97f4a7c15 >> n % 64})
      expect(value);
  }
  expect(UINT64_MAX);
  expect(INT64_MIN);
}

TEST(Json, SortsAndIndents) {
  const auto document = Must(ParseJson(R"({"b": [1, {}], "a": "x:\"{,"})"));
  Buffer out;
  AppendIndentedJson(out, Must(MarshalJson(document, KeyOrder::Sorted)), "  ");
  EXPECT_EQ(out.View(), "{\n  \"a\": \"x:\\\"{,\",\n  \"b\": [\n    1,\n    {}\n  ]\n}");
}

TEST(Json, TextAfterTheFirstValueIsRefusedOrLeftUnread) {
  EXPECT_EQ(ErrorOf(ParseJson(R"({"a":1} {)")), "invalid JSON: extra data");
  EXPECT_EQ(Must(MarshalJson(Must(ParseJson(R"({"a":1} {)", JsonTail::Ignored)))), R"({"a":1})");
  EXPECT_EQ(Must(MarshalJson(Must(ParseJson("12x", JsonTail::Ignored)))), "12");
  EXPECT_EQ(ErrorOf(ParseJson(R"({"a":)", JsonTail::Ignored)), "invalid JSON: incomplete JSON");
}

}  // namespace
}  // namespace marrowgate::base
