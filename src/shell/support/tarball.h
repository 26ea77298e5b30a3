#pragma once

#include <string>

#include "base/error.h"
#include "logger/logger.h"

namespace marrowgate::support {

/// A gzip-compressed tar archive of what a directory holds, depth first and sorted by name.
Result<std::string> Tar(const std::string& directory, const logger::Logger& log);

}  // namespace marrowgate::support
