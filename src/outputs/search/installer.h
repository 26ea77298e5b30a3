#pragma once

#include <span>
#include <stop_token>
#include <string_view>

#include "logger/logger.h"
#include "outputs/search/rest_client.h"
#include "outputs/search/templates/component_template.h"

namespace marrowgate::search {

/// Stores templates. Without `overwrite` it leaves those that exist as they are.
class TemplateInstaller {
 public:
  TemplateInstaller(const RestClient& client, std::string_view outputName, bool overwrite,
                    const logger::Logger& log);

  /// Eight at a time, with `pause` after each attempt. A chunk is sent again until it succeeds, so
  /// only `stop` makes this return false.
  bool HandleComponentTemplates(std::span<const templates::ComponentTemplate> components,
                                base::Duration pause, const std::stop_token& stop) const;

  /// All at once, and once only. The error names every one that failed.
  Result<> HandleIndexTemplates(std::span<const templates::IndexTemplate> indexTemplates) const;

 private:
  Result<> InstallComponentTemplate(const templates::Template& component) const;
  Result<> InstallIndexTemplate(const templates::Template& index) const;
  Result<bool> IndexTemplateExists(std::string_view name) const;
  Result<> PutIndexTemplate(const templates::Template& index) const;

  const RestClient& client_;
  const bool overwrite_;
  const logger::Logger componentLog_;
  const logger::Logger indexLog_;
};

}  // namespace marrowgate::search
