/*
 * Checks that a name is kept apart by exporter, number and kind, and that it goes away when it is
 * not renewed.
 */
#include "enrich/enrichenum/enrich_enum.h"

#include <gtest/gtest.h>

#include "testkit/wait.h"

namespace marrowgate::enrichenum {
namespace {

using enum OptionType;

TEST(EnrichEnum, AnswersTheLastNameOfAnExportersCode) {
  int hits = 0;
  int misses = 0;
  EnrichEnum names(
      {}, [&] { ++hits; }, [&] { ++misses; });
  EXPECT_EQ(names.Fetch("192.0.2.1", 7, Vrf), "unlearned (7)");
  EXPECT_EQ(names.CacheSize(), 0);

  names.Store("192.0.2.1", 7, Vrf, "red");
  names.Store("192.0.2.1", 7, Vrf, "blue");
  names.Store("192.0.2.1", 7, FlowMeterClass, "");
  EXPECT_EQ(names.Fetch(*base::IPAddress::Parse("192.0.2.1"), 7, Vrf), "blue");
  EXPECT_EQ(names.Fetch("192.0.2.1", 7, FlowMeterClass), "");
  EXPECT_EQ(names.Fetch("192.0.2.2", 7, Vrf), "unlearned (7)");
  EXPECT_EQ(names.Fetch("192.0.2.1", 8, Vrf), "unlearned (8)");
  // "blue" and the empty name are the two hits; the first question, the other exporter and number
  // 8 are the three misses.
  EXPECT_EQ(std::pair(hits, misses), std::pair(2, 3));
}

TEST(EnrichEnum, ForgetsANameThatIsNotRenewed) {
  EnrichEnum names({.TTL = 0, .PassDelay = 10});
  names.Store("192.0.2.1", 7, Vrf, "red");
  // Expiry happens in the cache's own time, so the test asks repeatedly instead of once.
  EXPECT_TRUE(
      testkit::WaitFor([&] { return names.Fetch("192.0.2.1", 7, Vrf) == "unlearned (7)"; }));
}

}  // namespace
}  // namespace marrowgate::enrichenum
