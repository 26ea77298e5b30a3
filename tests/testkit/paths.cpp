/*
 * Resolves paths in the source and build trees and gives a test a scratch directory, whose methods
 * all go through `Path` and so take names relative to it. Failures to create, write or read throw
 * by way of `Must`.
 */
#include "testkit/paths.h"

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "testkit/results.h"

namespace marrowgate::testkit {

std::string SourcePath(std::string_view relative) { return base::JoinPath(SOURCE_DIR, relative); }
std::string BuildPath(std::string_view relative) { return base::JoinPath(BINARY_DIR, relative); }

std::optional<std::string> SharedPath(std::string_view relative) {
  std::string path = base::JoinPath(SourcePath("../shared"), relative);
  if (!std::filesystem::exists(path)) return {};
  return path;
}

TempDir::TempDir() : path_(std::filesystem::temp_directory_path() / "marrowgate-XXXXXX") {
  // `mkdtemp` overwrites the six X in place, so `path_` holds the real name from here on.
  if (!mkdtemp(path_.data())) Must<void>(Fail(Error::FromErrno("mkdtemp", path_)));
}

TempDir::~TempDir() {
  // With an error code `remove_all` does not throw on a file it cannot delete, which in a
  // destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(std::string_view relative) const {
  return base::JoinPath(path_, relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  MakeDir(base::DirName(relative));
  Must(base::ReplaceFile(Path(relative), content, 0644));
  return Path(relative);
}

std::string TempDir::MakeDir(std::string_view relative) const {
  Must(base::MakeDirectories(Path(relative), 0755));
  return Path(relative);
}

std::string TempDir::Read(std::string_view relative) const {
  return Must(base::ReadFile(Path(relative)));
}

unsigned ModeOf(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions());
}

}  // namespace marrowgate::testkit
