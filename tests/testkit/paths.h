#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marrowgate::testkit {

/// Paths relative to the top of the source tree, and of the build tree.
std::string SourcePath(std::string_view relative);
std::string BuildPath(std::string_view relative);

/// A path in the folder "shared" beside the project, which holds other people's test data and
/// tools. Where it is absent a test skips, saying why.
std::optional<std::string> SharedPath(std::string_view relative);

/// A fresh directory that is removed with all that it holds.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  ~TempDir();

  std::string Path(std::string_view relative = "") const;

  /// Both create missing parents, and return the full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string MakeDir(std::string_view relative) const;

  std::string Read(std::string_view relative) const;

 private:
  std::string path_;
};

/// The permission bits of a file.
unsigned ModeOf(const std::string& path);

}  // namespace marrowgate::testkit
