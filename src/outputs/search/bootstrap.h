#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "logger/logger.h"
#include "outputs/search/cluster.h"
#include "outputs/search/profile.h"
#include "outputs/search/templates/component_template.h"

namespace marrowgate::search {

struct BootstrapTiming {
  base::Duration BootstrapWait = std::chrono::seconds(5);  ///< between two attempts
  base::Duration ChunkWait = std::chrono::milliseconds(500);
  base::Duration RequestTimeout = std::chrono::seconds(30);
};

struct BootstrapParams {
  bool IndexTemplateEnable = false;  ///< without it nothing at all is sent
  bool IndexTemplateOverwrite = false;
  std::optional<std::string> PolicyID;  ///< none if the indices need no policy
  std::vector<templates::ComponentTemplate> ComponentTemplates;
  std::vector<templates::IndexTemplate> IndexTemplates;
  BootstrapTiming Times;
};

/// Prepares the cluster: policy, component templates, index templates, write indices. Whatever the
/// cluster does wrong is logged and tried again from the start, so this fails only if the TLS files
/// are unusable or after `stop`.
Result<> RunBootstrap(const Profile& profile, const Cluster& cluster, const BootstrapParams& params,
                      const std::stop_token& stop, const logger::Logger& log);

}  // namespace marrowgate::search
