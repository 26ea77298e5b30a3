/*
 * Tests the database through its text interface, first with plain numbers as attributes and then
 * with real ones. An `int` has no `Update`, so the first inserted value of a key stays put there,
 * while the threat test follows the stored value as it absorbs later detections. The last test
 * fixes the form of the attribute keys.
 */
#include <gtest/gtest.h>

#include "enrich/ipdb/attrs.h"
#include "testkit/results.h"

namespace marrowgate::ipdb {
namespace {

using testkit::ErrorOf;
using testkit::Must;
using Numbers = DB<int>::Attrs;

TEST(DB, AnswersWithEveryCoveringPrefix) {
  DB<int> db;
  Must(db.Insert("10.9.9.9/8", {{"a", 1}, {"shared", 1}}));
  Must(db.Insert("10.1.0.0/16", {{"b", 2}, {"shared", 2}}));
  Must(db.Insert("fe80::1%eth0", {{"c", 3}}));
  Must(db.Insert("::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", {{"all", 4}}));

  const Numbers wide = {{"a", 1}, {"shared", 1}};
  const Numbers both = {{"a", 1}, {"b", 2}, {"shared", 2}};
  const std::pair<const char*, Numbers> cases[] = {{"10.1.2.3", both},
                                                   {"10.1.0.0/16", both},
                                                   {"10.2.0.1", wide},
                                                   {"10.1.0.0/15", wide},
                                                   {"11.0.0.1", {}},
                                                   {"::ffff:10.0.0.1", {{"all", 4}}},
                                                   {"fe80::1", {{"all", 4}, {"c", 3}}}};
  for (const auto& [text, attrs] : cases) EXPECT_EQ(Must(db.Query(text)), attrs) << text;
  EXPECT_EQ(*db.Get("shared"), 1);

  // `Diff` compares keys, not values, so 0 is enough to hide "shared". An empty map means that all
  // keys are known, and nullopt that nothing is attached at exactly that prefix.
  EXPECT_EQ(Must(db.Diff("10.1.0.0/16", {{"shared", 0}})), (Numbers{{"b", 2}}));
  EXPECT_EQ(Must(db.Diff("10.1.0.0/16", both)), Numbers{});
  EXPECT_EQ(Must(db.Diff("10.1.0.0/17", {})), std::nullopt);

  EXPECT_EQ(ErrorOf(db.Query("10.0.0.1-10.0.0.2")), "invalid ip - 10.0.0.1-10.0.0.2");
  EXPECT_EQ(ErrorOf(db.Insert("10.0.0.1%a", wide)), "invalid ip - 10.0.0.1%a: malformed IP range");
}

TEST(DB, KeepsAKeyWhileAnyPrefixHasIt) {
  DB<int> db;
  EXPECT_EQ(Must(db.Insert("10.0.0.1-10.0.0.6", {{"k", 1}})), 4U);
  EXPECT_EQ(Must(db.Insert("10.0.0.2/31", {{"k", 2}})), 0U);
  EXPECT_EQ(Must(db.Insert("11.0.0.0/8", {{"k", 3}})), 1U);
  const DB<int> copy = db;

  EXPECT_EQ(Must(db.Delete("10.0.0.0/8", {{"k", 0}})), 0U);
  EXPECT_EQ(Must(db.Delete("10.0.0.1-10.0.0.6", {{"k", 0}})), 4U);
  EXPECT_EQ(db.GetAttrs(), (Numbers{{"k", 1}}));
  EXPECT_EQ(Must(db.Delete("11.0.0.0/8", {{"k", 0}})), 1U);
  EXPECT_EQ(db.Get("k"), nullptr);

  Must(db.Insert("10.0.0.2", {{"x", 4}, {"y", 5}, {"z", 6}}));
  EXPECT_EQ(Must(db.Query("10.0.0.2")), (Numbers{{"x", 4}, {"y", 5}, {"z", 6}}));
  EXPECT_EQ(Must(copy.Query("10.0.0.2")), (Numbers{{"k", 1}}));
}

TEST(DB, AThreatShowsItsLatestDetection) {
  const auto event = [](int64_t time, int score, const char* ip) {
    return Attr{ThreatEvent{Timestamp{time}, ip, "T", score, score}};
  };
  IntelligenceDB db;
  // Time 7 replaces 5 and brings score 2. The second event at 7 is a tie, 6 is older and a proxy
  // is no threat, so none of them counts. The address stays "first", as an update moves only the
  // time and the scores.
  for (const Attr& attr : {event(5, 1, "first"), event(7, 2, "x"), event(7, 3, "x"),
                           event(6, 4, "x"), Attr{Proxy{"P"}}}) {
    Must(db.Insert("192.0.2.1", {{"k", attr}}));
  }
  EXPECT_EQ(Must(db.Query("192.0.2.1")).at("k"), event(7, 2, "first"));
}

TEST(Attr, Keys) {
  const std::pair<Attr, std::string_view> cases[] = {
      {{App{"DNS", "IT", "IPAM", L4{0}}}, "p.DNS.IT.IPAM"},
      {{App{"DNS", "IT", "IPAM", L4{53}}}, "p.DNS.IT.IPAM.53"},
      {{Cloud{"a", "b", "c"}}, "p.a.b.c"},
      {{ThreatEvent{.IP = "::ffff:1.2.3.4", .ThreatTypeName = "T"}}, "p.__ffff_1_2_3_4.T"},
      {{Proxy{"P"}}, "p.P"},
      {{As{base::IPPrefix::Parse("192.0.2.0/24"), 64500}}, "192.0.2.0/24.64500"}};
  for (const auto& [attr, key] : cases) EXPECT_EQ(attr.Key("p"), key);
}

}  // namespace
}  // namespace marrowgate::ipdb
