#pragma once

#include <string_view>

#include "logger/logger.h"
#include "outputs/search/rest_client.h"

namespace marrowgate::search {

/// Stores the engine's default lifecycle policy under `id`. One that exists is the operator's, and
/// is never replaced.
Result<> EnsurePolicy(const RestClient& client, const Profile& profile, std::string_view id,
                      const logger::Logger& log);

}  // namespace marrowgate::search
