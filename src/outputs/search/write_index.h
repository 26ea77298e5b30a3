#pragma once

#include <string>

#include "logger/logger.h"
#include "outputs/search/rest_client.h"

namespace marrowgate::search {

/// Creates the first index behind a rollover alias, unless the alias exists. Without it the first
/// bulk request would create a plain index of the alias's name, which never rolls over.
Result<> CreateWriteIndex(const RestClient& client, const std::string& alias,
                          const logger::Logger& log);

}  // namespace marrowgate::search
