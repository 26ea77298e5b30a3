/*
 * Tests the line formats, the sampling and the file rotation through the real Core and
 * RotatingFile, the latter in temporary directories.
 */
#include <gmock/gmock.h>

#include "base/files.h"
#include "logger/core.h"
#include "logger/rotating_file.h"
#include "testkit/child_process.h"
#include "testkit/results.h"

namespace marrowgate::logger {
namespace {

using namespace std::chrono_literals;
using testing::MatchesRegex;
using testkit::Must;

// Returns what the Complete sink received from one logger. The default level is Info, so the debug
// entry must leave no trace.
std::string Entry(CoreOptions options) {
  std::string text;
  options.Complete = [&](std::string_view line) { text += line; };
  const Logger log = Logger(std::make_shared<Core>(options)).Named("a").With({{"n", 1}}).Named("b");
  log.Debug("below the level");
  log.Warn("<hi>", {{"error", Error("x\"y")}, {"took", base::Duration(1500ms)}});
  return text;
}

TEST(Logger, Encodings) {
  // The pattern must match the whole output. The field from With comes before those of the call,
  // and the last dot stands for the newline.
  EXPECT_THAT(
      Entry({}),
      MatchesRegex(R"re(\{"level":"warn","ts":"[-0-9]{10}T[:0-9]{8}\.[0-9]{3}(Z|[-+][0-9]{4})",)re"
                   R"("logger":"a\.b","caller":"logger/logger_test.cpp:[0-9]+",)"
                   R"("msg":"<hi>","n":1,"error":"x\\"y","took":1\.5\}.)"));
  EXPECT_THAT(Entry({.Development = true}),
              MatchesRegex(R"(\{"L":"WARN","T":.*"N":.*"C":.*"M":.*"took":"1\.5s"\}.)"));
  EXPECT_THAT(Entry({.Console = true}),
              MatchesRegex("[^\t]+\twarn\ta.b\t[^\t]+\t<hi>\t\\{\"n\": 1, \"error\": .*\\}\n"));
}

TEST(Logger, SamplesRepeatsWithinASecond) {
  int sampled = 0;
  int complete = 0;
  Core core({.Sampled = [&](auto) { ++sampled; }, .Complete = [&](auto) { ++complete; }});
  const base::Time start = base::Now();
  for (int i = 0; i < 250; ++i)
    core.Write({.Level = Level::Info, .Time = start, .Message = "again"});
  // The first 100 pass and then the 200th; the next would be the 300th.
  EXPECT_EQ(sampled, 101);
  // Another level counts in another slot, and an entry exactly at ResetAt opens a new window, so
  // both of these are sampled.
  core.Write({.Level = Level::Warn, .Time = start, .Message = "again"});
  core.Write({.Level = Level::Info, .Time = start + 1s, .Message = "again"});
  EXPECT_EQ(sampled, 103);
  EXPECT_EQ(complete, 252);
}

TEST(RotatingFile, KeepsTheNewestBackupsCompressedAndNothingElseIsTouched) {
  const testkit::TempDir dir;
  // It shares the stem and the extension but not the shape of a backup's name, so tidying must
  // pass it by.
  dir.Write("x-notes.log", "");
  {
    // Leaving this block joins the tidier thread, so the listing below sees its finished work.
    RotatingFile file(
        {.Path = dir.Path("x.log"), .MaxBytes = 4, .MaxBackups = 2, .Compress = true});
    // The first two lines fill the 4 bytes exactly. Each later line forces a rotation, which makes
    // three backups, and the oldest must go.
    for (const auto* line : {"1\n", "2\n", "3333", "4444", "5\n"}) Must(file.Write(line));
  }
  const auto names = Must(base::ListDirectory(dir.Path()));
  const auto backup = MatchesRegex(R"(x-[-0-9]{10}T[-0-9]{8}\.[0-9]{3}\.log\.gz)");
  ASSERT_THAT(names, testing::ElementsAre(backup, backup, "x-notes.log", "x.log"));
  EXPECT_EQ(testkit::RunCommand({"zcat", dir.Path(names[0]), dir.Path(names[1])}), "33334444");
  EXPECT_EQ(dir.Read("x.log"), "5\n");
  EXPECT_EQ(testkit::ModeOf(dir.Path("x.log")), 0600U);
}

TEST(RotatingFile, RemovesBackupsPastTheirAge) {
  const testkit::TempDir dir;
  dir.Write("x-2001-01-01T00-00-00.000.log.gz", "");
  dir.Write("x-2201-01-01T00-00-00.000.log", "");
  // The temporary file object dies at the end of this statement, which joins its tidier before the
  // directory is listed.
  Must(RotatingFile({.Path = dir.Path("x.log"), .MaxBytes = 4, .MaxAge = 24h}).Write("1\n"));
  EXPECT_THAT(Must(base::ListDirectory(dir.Path())),
              testing::ElementsAre("x-2201-01-01T00-00-00.000.log", "x.log"));
}

}  // namespace
}  // namespace marrowgate::logger
