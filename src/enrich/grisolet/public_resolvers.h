#pragma once

#include <optional>
#include <string_view>

#include "enrich/ipdb/attrs.h"

namespace marrowgate::grisolet {

/// The application of a well-known DNS service. Addresses are matched as text.
std::optional<ipdb::App> FindPublicResolver(std::string_view ip);

}  // namespace marrowgate::grisolet
