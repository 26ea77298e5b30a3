/*
 * Loads small directory trees with `Populate`, each broken in at most one place, and checks the
 * error and which kinds can still be looked up. Every case starts from the same three good files
 * in a fresh temporary directory. Because the kinds load in a fixed order, one number,
 * `KindsLoaded`, says what all three lookups must give.
 */
#include "processors/snmpprocessor/snmp_enum.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::snmpprocessor {
namespace {

TEST(SnmpEnum, AKindThatFailsStaysEmptyAndStopsTheLaterOnes) {
  // `Content` goes into `File`, except that an empty one has `File` removed as a directory. The
  // key 256 fails because bit numbers are `uint8_t`.
  const struct {
    std::string File, Content, Error;
    int KindsLoaded;
  } cases[] = {
      {"oid/notes.txt", "[", "no error", 3},
      {"bitmap/b.yml", ".1.9: {256: x}",
       "could not parse SNMP bitmap enumerations in {}/bitmap/b.yml: ", 0},
      {"bitmap/z/b.yaml", ".1.1: {}",
       "duplicate bitmap enumerations for .1.1 in {}/bitmap/z/b.yaml", 0},
      {"integer/b.yml", ".1.9: {up: 1}",
       "could not parse SNMP integer enumerations in {}/integer/b.yml: ", 1},
      {"oid/b.yml", ".1.9: [x]", "could not parse SNMP OID enumerations in {}: ", 2},
      {"integer", "",
       "failed to find SNMP integer enumeration definitions in {0}: error while walking filepath "
       "'{0}/integer' - ",
       1},
  };
  for (const auto& [file, content, error, loaded] : cases) {
    const testkit::TempDir dir;
    dir.Write("e/bitmap/a.yml", ".1.1: {0: a}");
    dir.Write("e/integer/a.yml", ".1.1: {0: a}");
    dir.Write("e/oid/a.yml", ".1.1: a\n.1.2: b");
    if (content.empty()) {
      std::filesystem::remove_all(dir.Path("e/" + file));
    } else {
      dir.Write("e/" + file, content);
    }

    const testkit::CapturedLog log;
    SnmpEnum enums;
    EXPECT_THAT(testkit::ErrorOf(enums.Populate(dir.Path("e"), log.Logger())),
                testing::StartsWith(fmt::format(fmt::runtime(error), dir.Path("e"))));
    // With `KindsLoaded` 1, the comparisons turn into sizes 1 for the bitmap set and 0 for the
    // integer set.
    EXPECT_EQ(enums.Bitmap(".1.1").size(), loaded > 0) << file;
    EXPECT_EQ(enums.Integer(".1.1").size(), loaded > 1) << file;
    EXPECT_EQ(enums.FetchOid(".1.1"), loaded > 2 ? "a" : ".1.1") << file;
    EXPECT_EQ(log.Count("SNMP OID enumerations loaded successfully: 2 total OIDs"), loaded > 2);
  }
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
