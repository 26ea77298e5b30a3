#pragma once

#include <string>

#include "metrics/provider.h"

namespace marrowgate::shell {

/// Registers the counter "app_info", whose labels describe this run of this program.
void RegisterAppInfo(metrics::Registry& registry, const std::string& instanceName,
                     const std::string& version);

}  // namespace marrowgate::shell
