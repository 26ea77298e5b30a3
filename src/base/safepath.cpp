/*
 * Opens and reads files by path behind one shared check, so reading refuses whatever opening
 * refuses.
 */
#include "base/safepath.h"

#include <fcntl.h>

#include <algorithm>

#include "base/files.h"
#include "base/text.h"

namespace marrowgate::base::safepath {
namespace {

bool valid(std::string_view path) {
  // A backslash counts as a separator too, so "a\..\b" is refused like "a/../b", while "a..b"
  // passes because only a whole element counts.
  const std::string slashed = Replace(path, '\\', '/');
  return !path.empty() && path.find('\0') == path.npos &&
         std::ranges::count(Split(slashed, '/'), "..") == 0;
}

}  // namespace

Result<FileDescriptor> Open(std::string_view path) {
  if (!valid(path)) return Fail("invalid path");
  return FileDescriptor::Open(CleanPath(path), O_RDONLY);
}

Result<std::string> ReadFile(std::string_view path) {
  ASSIGN_OR_RETURN(const FileDescriptor file, Open(path));
  return ReadAll(file.Get(), CleanPath(path));
}

}  // namespace marrowgate::base::safepath
