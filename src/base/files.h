#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace marrowgate::base {

/// The shortest path that means the same, judged by its text alone; never with a trailing "/".
std::string CleanPath(std::string_view path);
std::string JoinPath(std::string_view directory, std::string_view name);
std::string BaseName(std::string_view path);
std::string DirName(std::string_view path);

/// Clean, and resolved against the working directory.
Result<std::string> AbsolutePath(const std::string& path);
Result<std::string> AbsoluteDirectory(const std::string& directory);

/// Whether the path ends in ".yml" or ".yaml", in lower case.
bool IsYamlFile(std::string_view path);

/// Without the check of `safepath::ReadFile`.
Result<std::string> ReadFile(const std::string& path);

/// Whether a file that is replaced keeps its permissions, or gets those of a new file.
enum class FileMode : bool { KeepExisting, Force };

/// Writes a file so that a failure or a kill at any moment leaves either the old content or the
/// new. Links are followed and the owner is kept. Only where renaming is impossible, as for a
/// bind-mounted file, is it written in place.
Result<> ReplaceFile(const std::string& path, std::string_view content, unsigned mode,
                     FileMode existing = FileMode::KeepExisting);

/// Creates a directory and its parents.
Result<> MakeDirectories(const std::string& path, unsigned mode);

Result<bool> FileExists(const std::string& path);
bool IsDirectory(const std::string& path);

/// Return whether they created something. To `EnsureDir` a last element with a dot is a file, whose
/// directory is meant.
Result<bool> EnsureDir(const std::string& path, unsigned mode);
Result<bool> EnsureFile(const std::string& path, unsigned directoryMode);

/// The names in a directory, sorted.
Result<std::vector<std::string>> ListDirectory(const std::string& directory);

/// Everything below `root` but directories, in lexical order. Links below it are not followed.
Result<std::vector<std::string>> WalkFiles(const std::string& root);

/// The absolute paths of the .yml and .yaml files below a directory, in lexical order.
Result<std::vector<std::string>> WalkYamlDirectory(const std::string& directory);

}  // namespace marrowgate::base
