#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file_descriptor.h"

/// Reading by a path from settings or definitions. A path that is empty, holds a NUL or has a ".."
/// element is refused with "invalid path".
namespace marrowgate::base::safepath {

Result<FileDescriptor> Open(std::string_view path);
Result<std::string> ReadFile(std::string_view path);

}  // namespace marrowgate::base::safepath
