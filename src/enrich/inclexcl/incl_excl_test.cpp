/*
 * Checks the decisions for a range of small files, and then how a running list behaves when its
 * file is missing, appears and is removed again.
 */
#include "enrich/inclexcl/incl_excl.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/files.h"
#include "testkit/captured_log.h"
#include "testkit/paths.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::inclexcl {
namespace {

using testkit::Must;

TEST(InclExcl, Decides) {
  struct Case {
    const char* File;
    const char* Ip;
    bool Included;
  };
  const Case cases[] = {
      {"", "10.0.0.1", true},
      {"", "x", false},
      {"exclude: {cidr: [10.0.0.1]}", "10.0.0.1", false},
      {"exclude: {cidr: [10.0.0.1]}", "::ffff:10.0.0.1", false},
      {"exclude: {cidr: [10.0.0.1]}", "10.0.0.2", true},
      {"exclude: {cidr: ['::ffff:10.0.0.1']}", "10.0.0.1", false},
      {"exclude: {asn: [7]}", "10.0.0.1", false},
      {"include: {cidr: [junk]}", "10.0.0.1", true},
      {"include: {cidr: [junk, '2001:db8::1']}", "2001:0db8::1", true},
      {"include: {cidr: ['2001:db8::1']}", "2001:db8::2", false},
      {"include: {cidr: ['::/0']}", "10.0.0.1", false},
      {"include: {asn: [8], cidr: [10.9.9.9/8]}", "10.0.0.1", true},
      {"include: {asn: [7], cidr: [11.0.0.0/8]}", "10.0.0.1", true},
      {"include: {asn: [8]}", "10.0.0.1", false},
      {"{include: {asn: [7]}, exclude: {cidr: [10.0.0.0/8]}}", "10.0.0.1", false},
      // A value of the wrong type spoils the whole file.
      {"exclude: {asn: [7, -1]}", "10.0.0.1", true},
      {"exclude: {asn: [7], cidr: 10.0.0.1}", "10.0.0.1", true},
  };
  const testkit::TempDir dir;
  for (const auto& [file, ip, included] : cases) {
    // Each row overwrites the same file and loads it anew, with no logger.
    const auto list = Must(InclExcl::New({}, dir.Write("list.yml", file), {}));
    EXPECT_EQ(list->IsIncluded(ip, 7), included) << file << " " << ip;
  }
}

TEST(InclExcl, KeepsTheLastFileThatLoaded) {
  const testkit::TempDir dir;
  const testkit::CapturedLog log;
  const std::string path = dir.Path("list.yml");
  // The file does not exist yet, which is logged but does not make `New` fail.
  const auto list = Must(InclExcl::New(log.Logger(), path, base::Millis(5)));
  // Only the constructor puts this prefix before the error, so the count stays 1 however many
  // reloads have failed since.
  EXPECT_EQ(log.Count("Include/Exclude: open " + path), 1);
  EXPECT_TRUE(list->IsIncluded("10.0.0.1", 7));

  Must(base::ReplaceFile(path, "exclude: {asn: [7]}", 0644));
  ASSERT_TRUE(testkit::WaitFor([&] { return !list->IsIncluded("10.0.0.1", 7); }));

  // Earlier reloads have logged this error too, so the test waits for one more than there were
  // before the removal.
  const int failures = log.Count("no such file");
  std::filesystem::remove(path);
  ASSERT_TRUE(log.WaitFor("no such file", failures + 1));
  // System 7 is still excluded, so the failed reload did not clear the lists.
  EXPECT_FALSE(list->IsIncluded("10.0.0.1", 7));
}

}  // namespace
}  // namespace marrowgate::inclexcl
