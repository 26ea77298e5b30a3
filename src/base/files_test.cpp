/*
 * Exercises the file functions on real temporary directories, including links, permissions and a
 * write that fails halfway, and checks `Gzip` against the `gunzip` tool. The path check of
 * `safepath` is covered too.
 */
#include "base/files.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>

#include "base/gzip.h"
#include "base/safepath.h"
#include "testkit/child_process.h"
#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using testing::ElementsAre;
using testkit::ErrorOf;
using testkit::Must;

TEST(Safepath, RefusesParentElements) {
  const testkit::TempDir dir;
  dir.Write("x/y..z", "content");
  EXPECT_EQ(Must(safepath::ReadFile(dir.Path() + "/./x//y..z")), "content");
  // The explicit length keeps the NUL byte inside the last string. The accepted name above shows
  // that two dots within a name are no parent element.
  for (const std::string& path : {dir.Path() + "/x/../x/y..z", std::string("a\\..\\b"),
                                  std::string(), std::string("a\0b", 3)}) {
    EXPECT_EQ(ErrorOf(safepath::ReadFile(path)), "invalid path");
  }
}

TEST(Files, ReplacingFollowsLinksAndKeepsTheMode) {
  const testkit::TempDir dir;
  chmod(dir.Write("real/file", "old").c_str(), 0640);
  std::filesystem::create_symlink("real/file", dir.Path("link"));
  // The mode 0600 must be ignored here, because the file exists and its own 0640 is kept; only
  // `Force` below applies it.
  Must(ReplaceFile(dir.Path("link"), "new", 0600));
  EXPECT_EQ(dir.Read("real/file"), "new");
  EXPECT_EQ(testkit::ModeOf(dir.Path("real/file")), 0640U);
  Must(ReplaceFile(dir.Path("link"), "secret", 0600, FileMode::Force));
  EXPECT_EQ(testkit::ModeOf(dir.Path("real/file")), 0600U);
}

TEST(Files, AFailedWriteLeavesTheOldContentAndNoLitter) {
  const testkit::TempDir dir;
  const std::string path = dir.Write("file", "old");
  rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  // With a limit of 10 bytes, the 100-byte write stops partway and the next attempt fails.
  const rlimit small = {10, before.rlim_max};
  // By default this signal would kill the test process; ignored, it lets `write` return an error.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const Result<> written = ReplaceFile(path, std::string(100, 'x'), 0600);
  // The limit applies to the whole process, so it is restored before anything else may write a
  // file.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(ErrorOf(written), "write " + path + ": file too large");
  EXPECT_EQ(dir.Read("file"), "old");
  EXPECT_THAT(Must(ListDirectory(dir.Path())), ElementsAre("file"));
}

TEST(Files, EnsureDirTakesADottedNameForAFile) {
  const testkit::TempDir dir;
  EXPECT_TRUE(Must(EnsureDir(dir.Path("a/b/x.d"), 0755)));
  EXPECT_TRUE(Must(ListDirectory(dir.Path("a/b"))).empty());
  EXPECT_FALSE(Must(EnsureFile(dir.Write("kept", "content"), 0755)));
  EXPECT_EQ(dir.Read("kept"), "content");
}

TEST(Files, YamlFilesComeInLexicalOrder) {
  const testkit::TempDir dir;
  for (const auto* name : {"b.yaml", "a/z.yml", "a.yml", "c.YML", "d.json"}) dir.Write(name, "");
  // The files of `a` come before "a.yml" because names are sorted within each directory, and "a"
  // sorts before "a.yml".
  EXPECT_THAT(Must(WalkYamlDirectory(dir.Path() + "/")),
              ElementsAre(dir.Path("a/z.yml"), dir.Path("a.yml"), dir.Path("b.yaml")));
  EXPECT_TRUE(WalkYamlDirectory(dir.Path("none")).error().Is(std::errc::no_such_file_or_directory));
}

TEST(Gzip, TheToolReadsIt) {
  std::string text;
  // The text grows to more than 800,000 bytes, so that it spans many input chunks.
  for (int i = 0; i < 100000; ++i) text += std::to_string(i * 7919);
  EXPECT_TRUE(testkit::RunCommand({"gunzip"}, Gzip(text)) == text);
}

}  // namespace
}  // namespace marrowgate::base
