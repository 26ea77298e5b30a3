/*
 * Checks how addresses are read, printed and classified, and how ranges of them are built and
 * split. Tables of literal texts go through the public parsers, and the results are compared as
 * text, so the exact wording of an error is part of what is checked.
 */
#include "base/ip_address.h"

#include <gtest/gtest.h>

#include "base/ip_range.h"
#include "base/text.h"
#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using testkit::ErrorOf;
using testkit::Must;

IPAddress Address(std::string_view text) { return IPAddress::Parse(text).value(); }

TEST(IPAddress, PrintsCanonicalText) {
  // The longest run of zero groups is shortened, the first of two equally long, and a single zero
  // group stays 0.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"::ffff:1.2.3.4", "1.2.3.4"},
      {"::1.2.3.4", "::102:304"},
      {"0::0", "::"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
      {"2001:DB8::", "2001:db8::"}};
  for (const auto& [text, canonical] : cases) EXPECT_EQ(Address(text).String(), canonical);
  for (const auto* text : {"", "1.2.3", "01.2.3.4", " 1.2.3.4", "fe80::1%eth0"}) {
    EXPECT_FALSE(IPAddress::Parse(text)) << text;
  }
  // The explicit length keeps the trailing NUL in the view.
  EXPECT_FALSE(IPAddress::Parse(std::string_view("1.2.3.4\0", 8)));
}

TEST(IPAddress, Classes) {
  for (const auto* text : {"172.31.255.255", "::1", "::ffff:10.0.0.1", "239.1.1.1", "fd00::1"}) {
    EXPECT_TRUE(IsPrivate(Address(text))) << text;
  }
  for (const auto* text : {"172.32.0.0", "100.64.0.1", "::2", "a00::1"}) {
    EXPECT_FALSE(IsPrivate(Address(text))) << text;
  }
}

TEST(IPRange, SplitsIntoTheFewestNetworks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"10.0.0.1-10.0.0.3", "10.0.0.1/32 10.0.0.2/31"},
      {"0.0.0.0-255.255.255.255", "0.0.0.0/0"},
      {"::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::/0"},
      {"255.255.255.253-255.255.255.255", "255.255.255.253/32 255.255.255.254/31"}};
  for (const auto& [range, networks] : cases) {
    std::vector<std::string> texts;
    for (const IPPrefix& net : Must(ParseIPRange(range)).Prefixes()) texts.push_back(net.String());
    EXPECT_EQ(Join(texts, " "), networks);
  }
  EXPECT_EQ(Must(ParseIPRange(cases[3].first)).Enumerate().size(), 3U);
  // The size of all IPv6 has 0 in `Low` and is greater only because `Carry` is compared first.
  EXPECT_TRUE(Must(ParseIPRange(cases[2].first)).Size() >
              Must(ParseIPRange(cases[1].first)).Size());
}

TEST(IPRange, RefusesBadText) {
  EXPECT_EQ(ErrorOf(ParseIPRange("10.0.0.1")), "malformed IP range");
  EXPECT_EQ(ErrorOf(ParseIPRange("10.0.0.1 -10.0.0.2")), "invalid IPs");
  EXPECT_EQ(ErrorOf(ParseIPRange("10.0.0.1-::1")), "IP version mismatch");
  EXPECT_EQ(ErrorOf(ParseIPRange("10.0.0.3-10.0.0.1")), "from IP is greater than to IP");
}

}  // namespace
}  // namespace marrowgate::base
