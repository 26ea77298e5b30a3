/*
 * Checks which entry of a mapping file answers an address, and that a file that cannot be loaded
 * is logged without failing New.
 */
#include "enrich/cidr2value/mappings.h"

#include <gtest/gtest.h>

#include "testkit/captured_log.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::cidr2value {
namespace {

using testkit::Must;

TEST(Mappings, TheClosestEntryAnswers) {
  const testkit::TempDir dir;
  const testkit::CapturedLog log;
  const std::string path = dir.Write("names.yml", R"(
10.0.0.0/8: wide
10.1.9.9/16: higher key
10.1.0.0/16: narrow
10.1.2.3/32: network of one
10.1.2.3: host
10.2.0.1: 5
10.2.0.2: "5"
2001:db8::1: as spelt
2001:db8::/32: six
junk: skipped
)");
  const auto names = Must(Mappings::New(log.Logger(), path, {}));
  const std::pair<const char*, std::string_view> cases[] = {
      {"10.1.2.3", "host"},        {"10.1.2.4", "narrow"},  {"10.2.0.1", "wide"}, {"10.2.0.2", "5"},
      {"2001:db8::1", "as spelt"}, {"2001:0db8::1", "six"}, {"11.0.0.1", ""},     {"junk", ""}};
  for (const auto& [ip, name] : cases) EXPECT_EQ(names->Fetch(ip), name) << ip;
  EXPECT_EQ(log.Count("provided value for 10.2.0.1 in " + path + " is not a string!"), 1);
}

TEST(Mappings, ABadFileIsOnlyLogged) {
  const testkit::TempDir dir;
  const testkit::CapturedLog log;
  Must(Mappings::New(log.Logger(), dir.Path("missing.yml"), {}));
  Must(Mappings::New(log.Logger(), dir.Write("list.yml", "[a]"), {}));
  EXPECT_EQ(log.Count("Failed to read user-defined values from " + dir.Path("missing.yml")), 1);
  EXPECT_EQ(log.Count("Could not parse user-defined values in " + dir.Path("list.yml")), 1);
}

}  // namespace
}  // namespace marrowgate::cidr2value
