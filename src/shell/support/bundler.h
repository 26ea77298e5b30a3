#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "base/app.h"
#include "logger/logger.h"
#include "metrics/registry.h"
#include "shell/support/file_copy.h"

namespace marrowgate::support {

inline constexpr std::string_view kDefaultConfigDir = "/etc/marrowgate";
std::string DefaultLogDir(base::AppName app);

/// Whether a neighbouring product's directories, /etc/<name> and /var/log/<name>, can be collected.
bool IsIntegration(std::string_view name);

/// What is empty or below 1 takes its default.
struct BundleOptions {
  std::string LogDirPath;
  std::string ConfigDirPath;
  std::vector<std::string> IntegrationLogs;
  std::vector<std::string> MiscArtifactPaths;
  int64_t MetricsTimes = 0;
  int64_t MetricsInterval = 0;  ///< milliseconds
  bool Decrypt = true;          ///< the configuration's encrypted files

  /// These are left out wherever they are met, as is every ".age/key.age".
  std::vector<std::string> PrivateKeyFiles;
};

/// Makes one support bundle: an archive of logs, configuration and snapshots of the metrics.
class Bundler {
 public:
  Bundler(base::AppName app, BundleOptions options, const metrics::Registry& registry,
          const logger::Logger& log, std::stop_token stop = {});

  Result<std::string> Bundle();

  /// Writes it under `BuildBundleName`, for its owner's eyes only. Empty is the working directory.
  Result<> BundleToDir(const std::string& directory);

 private:
  Result<std::string> Build();
  Result<std::string> BuildIn(const std::string& staging);
  void ExcludePrivateKeys();
  Result<> BundleFiles(const std::string& staging) const;
  Result<> BundleConfigs(const std::string& target) const;
  void BundleIntegrations(const std::string& target) const;
  void BundleMiscArtifacts(const std::string& target) const;
  void RetrieveMetrics(const std::string& target) const;
  void LogFailures(std::string_view message, std::span<const Error> errors) const;

  BundleOptions options_;
  const metrics::Registry& registry_;
  const logger::Logger log_;
  const std::stop_token stop_;
  FileCopyService copier_;
};

/// "jz_support_bundle-20250131T235959.tar.gz"
std::string BuildBundleName();

}  // namespace marrowgate::support
