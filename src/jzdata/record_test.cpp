/*
 * Tests the field map, the records built on it, values, interned names and the JSON encoder. Many
 * cases fill a map with FieldsOf and compare its text from Flat, whose keys are sorted, so the
 * expected strings do not depend on the order of insertion. The map also runs against a std::map
 * through random steps. The tests share one table of names, so a test that needs an unknown name
 * must use one that nothing else interns.
 */
#include "jzdata/record.h"

#include <cmath>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "jzdata/json_encoder.h"
#include "testkit/results.h"

namespace marrowgate::jzdata {
namespace {

using testkit::ErrorOf;
using testkit::Must;

RecordFields FieldsOf(std::initializer_list<std::pair<std::string_view, Value>> entries) {
  RecordFields fields;
  for (const auto& [name, value] : entries) fields.Set(FieldName::Intern(name), value);
  return fields;
}

std::string Flat(const RecordFields& fields) {
  base::Buffer out;
  Must(JsonEncoder().AppendFlat(out, fields));
  return std::string(out.View());
}

TEST(Value, KeepsTextsOfEveryLength) {
  // Covers the lengths 0 to 29. The bytes run from 0xf0 down to 0xd4, all different, so one that
  // is lost or out of place shows.
  for (std::string text; text.size() < 30; text += static_cast<char>(0xf0 - text.size())) {
    const Value value = text;
    EXPECT_EQ(Value(value).AsText(), text);
    EXPECT_NE(Value::FromBytes(base::AsBytes(text)), value);
  }
}

TEST(RecordFields, AgreesWithAnOrdinaryMap) {
  std::mt19937 random(1);
  RecordFields fields;
  std::map<std::string, std::string> model;
  // Texts this long are shared, so that a value that is lost, doubled or freed twice shows.
  const auto text = [](uint64_t step) {
    return fmt::format("a value too long to inline, {}", step);
  };
  for (uint64_t step = 0; step < 20000; ++step) {
    // With 300 names in 20000 steps, replacing and removing present fields is frequent. Cases 0
    // and 1 intern the name, so they can also meet a field that case 2 stored as text before.
    const std::string name = fmt::format("model.{}", random() % 300);
    switch (random() % 4) {
      case 0:
        EXPECT_EQ(fields.Take(FieldName::Intern(name)).has_value(), model.erase(name) == 1);
        break;
      case 1: fields.Set(FieldName::Intern(name), model[name] = text(step)); break;
      case 2: fields.SetOwned(name, model[name] = text(step)); break;
      default: ASSERT_EQ(fields.Find(name) != nullptr, model.contains(name));
    }
    // A name held both as interned and as text would be counted twice here.
    ASSERT_EQ(fields.Size(), model.size());
    if (step % 997 == 0) {  // every way of copying and moving keeps the fields
      RecordFields copy = fields;
      fields = copy;
      RecordFields moved = std::move(copy);
      fields.Clear();
      fields.Merge(std::move(moved));
      ASSERT_TRUE(moved.Empty());
    }
  }
  fields.ForEach([&](std::string_view name, const Value& value) {
    EXPECT_EQ(value.AsText(), model.at(std::string(name)));
  });
}

TEST(RecordFields, APeersNamesAreNotInterned) {
  RecordFields fields = FieldsOf({{"a", 1}, {"z", 3}});
  fields.SetOwned("from.a.peer", 2);
  EXPECT_FALSE(FieldName::Find("from.a.peer"));
  EXPECT_EQ(Flat(fields), R"({"a":1,"from.a.peer":2,"z":3})");
}

TEST(Record, TheKeepRuleGovernsOnlyTheIdentifier) {
  const EnumLookup lookup = [](uint64_t code) {
    return code == 6 ? std::optional<std::string_view>("TCP") : std::nullopt;
  };
  using enum KeepLevel;
  using enum TranslateKeepID;
  // An identifier is kept when level and mode add up to at most 2: OnlyAll (2) with All (0) is
  // kept, OnlyAll with Default (1) is not. The code -1 is looked up as its unsigned 64-bit value,
  // and 6.5 is kept but has no name. The j delimiter is needed because that text contains a
  // closing parenthesis followed by a quote.
  const std::tuple<Value, KeepLevel, TranslateKeepID, std::string_view> cases[] = {
      {6U, OnlyAll, All, R"({"p.id":6,"p.name":"TCP"})"},
      {6U, OnlyAll, Default, R"({"p.name":"TCP"})"},
      {6, UnlessNone, Default, R"({"p.id":6,"p.name":"TCP"})"},
      {-1, UnlessNone, None, R"j({"p.name":"unknown (18446744073709551615)"})j"},
      {6.5, Always, None, R"({"p.id":6.5})"},
      {Value(), OnlyAll, None, "{}"}};
  for (const auto& [value, level, mode, json] : cases) {
    Record record;
    record.AssignEnumKeyValueFromIE(lookup, "id", "name", {"p"_field, value, true}, level, mode);
    EXPECT_EQ(Flat(record.RevFields), json);
    EXPECT_TRUE(record.Fields.Empty());
  }
}

TEST(Record, ABiflowSwapsItsEnds) {
  Record record(RecordType::Flow, base::AppType::Flow);
  // "flow.out.netif" turns into "flow.in.netif" with 3, which the 7 from RevFields then replaces.
  // "flow.in.bytes_total" and "flow.next_hop.ip" match prefixes without an opposite and are
  // dropped, while "flow.next_hop" lacks the final dot, matches nothing and stays.
  record.Fields = FieldsOf({{"flow.src.ip", 1},
                            {"flow.in.src.mac", 2},
                            {"flow.out.netif", 3},
                            {"flow.in.bytes_total", 4},
                            {"flow.next_hop.ip", 5},
                            {"flow.next_hop", 6},
                            {"flow.isServer", "source"},
                            {"flow.biflow.direction.name", "Initiator"}});
  // RevFields is still empty, so there is no reverse record to give.
  EXPECT_FALSE(record.GetBiflow());
  record.RevFields = FieldsOf({{"flow.in.netif", 7}});
  const Record reverse = record.GetBiflow().value();
  EXPECT_EQ(
      Flat(reverse.Fields),
      R"({"flow.biflow.direction.name":"Reverse Initiator","flow.dst.ip":1,"flow.in.netif":7,)"
      R"("flow.isBiflow":true,"flow.isServer":"destination","flow.next_hop":6,"flow.out.dst.mac":2})");
  EXPECT_EQ(reverse.App, base::AppType::None);
  EXPECT_TRUE(record.IsBiDirectional() && record.Fields.Contains("flow.isBiflow"_field));
}

// 1.28F must come out with the digits of a float, not of the double it widens to. A mapped IPv4
// address appears in its short form, bytes as Base64, and of the two "b" members the later one
// wins.
TEST(JsonEncoder, WritesEveryKind) {
  const Value longText = std::string(30, 'x');
  EXPECT_EQ(
      Flat(FieldsOf(
          {{"null", {}},
           {"bool", true},
           {"uint", UINT64_MAX},
           {"int", INT64_MIN},
           {"f32", 1.28F},
           {"f64", 50.0},
           {"bytes", Value::FromBytes(base::Bytes{1, 2})},
           {"ip", *base::IPAddress::Parse("::ffff:192.0.2.1")},
           {"time", base::Time(base::Millis(1500))},
           {"tags", Value::TextList({})},
           {"<map>", Value::Map({{"b", 1}, {"a", Value::List({longText, 2})}, {"b", 3}})}})),
      R"({"\u003cmap\u003e":{"a":["xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",2],"b":3},"bool":true,"bytes":"AQI=",)"
      R"("f32":1.28,"f64":50,"int":-9223372036854775808,"ip":"192.0.2.1","null":null,"tags":[],)"
      R"("time":"1970-01-01T00:00:01.5Z","uint":18446744073709551615})");
}

// '-' sorts before '.', so "a-b" leads the flat names. When nested, the key "a" is a prefix of
// "a-b" and goes before it. The name "d." ends in an empty key.
TEST(JsonEncoder, SortsEachNestedLevelOnItsOwn) {
  const RecordFields fields = FieldsOf({{"a-b", 1}, {"a.c", 2}, {"a.b.x", 3}, {"d.", 4}});
  base::Buffer out;
  Must(JsonEncoder().AppendNested(out, fields));
  EXPECT_EQ(out.View(), R"({"a":{"b":{"x":3},"c":2},"a-b":1,"d":{"":4}})");
  EXPECT_EQ(Flat(fields), R"({"a-b":1,"a.b.x":3,"a.c":2,"d.":4})");
}

TEST(JsonEncoder, AFailureLeavesTheBatchAsItWas) {
  JsonEncoder encoder;
  base::Buffer out;
  out.Append("earlier");
  // "a" sorts before the NaN, so output may have begun when the error is found. Both failures must
  // leave "earlier" untouched and the encoder usable.
  EXPECT_EQ(ErrorOf(encoder.AppendFlat(out, FieldsOf({{"a", 1}, {"b", NAN}, {"c", 1}}))),
            "json: unsupported value: NaN");
  EXPECT_EQ(ErrorOf(encoder.AppendNested(out, FieldsOf({{"a.b", 1}, {"a-b", 1}, {"a", 2}}))),
            "key=a is not an object");
  Must(encoder.AppendFlat(out, FieldsOf({{"a", 1}})));
  EXPECT_EQ(out.View(), R"(earlier{"a":1})");
}

TEST(FieldName, FindsEachChildAmongManyThatLookAlike) {
  // More than an entry holds, and suffixes that share their first eight bytes or end early.
  const std::vector<std::string_view> suffixes = {
      "id", "i", "name", "reason_phrase", "reason_phrasf", "reason_p", "reason_ph", "", "ids"};
  const FieldName parent = FieldName::Intern("lookalike");
  // The second round looks up children that the first has already made.
  for (int round = 0; round < 2; ++round) {
    for (const std::string_view suffix : suffixes) {
      const FieldName child = parent.Child(suffix);
      EXPECT_EQ(child.Text(), fmt::format("lookalike.{}", suffix));
      EXPECT_EQ(child, FieldName::Intern(child.Text()));
    }
  }
}

TEST(JsonEncoder, StaysSortedWhileOtherThreadsInternNames) {
  const Value shared = std::string(100, 's');
  // Declared after the shared value, so the threads are joined before the value they copy is
  // destroyed.
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      JsonEncoder encoder;
      for (int i = 0; i < 200; ++i) {
        const FieldName parent = "grown"_field.Child(std::to_string(i));
        RecordFields fields;
        // "z" is interned before "a", so sorting by age of the names instead of by text would
        // fail.
        fields.Set(parent.Child("z"), shared);
        fields.Set(parent.Child("a"), 1);
        base::Buffer out;
        Must(encoder.AppendFlat(out, fields));
        EXPECT_TRUE(
            out.View().starts_with(fmt::format(R"({{"grown.{0}.a":1,"grown.{0}.z":"s)", i)));
      }
    });
  }
}

}  // namespace
}  // namespace marrowgate::jzdata
