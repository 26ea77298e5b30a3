/*
 * Runs the support bundle command and gathers the key files that must stay out of the bundle. The
 * command turns its flags into options for the bundler, registers the standard collectors in a
 * registry of its own, and writes the bundle to the output directory. As no configuration is read,
 * key paths come from the environment and the built-in defaults.
 */
#include "shell/support_bundle.h"

#include "base/text.h"
#include "conf/encrypt/settings.h"
#include "metrics/stats.h"
#include "shell/support/bundler.h"

namespace marrowgate::shell {

std::vector<std::string> PrivateKeyFiles(UniversalConf conf) {
  std::vector<std::string> files = {encrypt::PrivateKeyPath(conf.App)};
  const auto consider = [&](std::string_view name, const std::string& path) {
    if (name.ends_with("_PRIVATE_KEY_FILE_PATH") || name.ends_with("_KEY_FILEPATH"))
      files.push_back(path);
  };
  // Paths from variables are added beside those from `conf` and do not replace them. Duplicates do
  // no harm, as the copier keeps its exclusions in a set.
  for (const auto& [name, value] : base::ReadEnvironment()) {
    if (name.starts_with(kEnvPrefix)) consider(name, value);
  }
  for (const conf::Section& section : conf.Sections()) {
    // Keys are compared in their environment form, so the same two suffixes serve for both
    // sources.
    for (const conf::Setting& row : section.Rows)
      consider(conf::EnvironmentForm(section.KeyPath(row)), row.Text());
  }
  return files;
}

Result<> RunSupportBundle(const logger::Logger& log, const SupportBundlerFlags& flags,
                          base::AppName app) {
  // An empty flag means no entries, not one entry with an empty name.
  const auto list = [](const std::string& text) {
    return text.empty() ? std::vector<std::string>() : base::SplitCopy(text, ',');
  };
  const support::BundleOptions options{
      .LogDirPath = flags.LogsDirPath,
      .ConfigDirPath = flags.ConfigDirPath,
      .IntegrationLogs = list(flags.IntegrationArtifacts),
      .MiscArtifactPaths = list(flags.MiscArtifactPaths),
      .MetricsTimes = flags.MetricsTimes,
      .MetricsInterval = flags.MetricsInterval,
      .PrivateKeyFiles = PrivateKeyFiles(UniversalConf(app).NewDefaultConf()),
  };
  metrics::Registry registry;
  metrics::RegisterStandardCollectors(registry);
  RETURN_IF_ERROR(
      support::Bundler(app, options, registry, logger::Global()).BundleToDir(flags.OutputPath));
  log.Info("support bundle created successfully", {{"outputPath", flags.OutputPath}});
  return {};
}

}  // namespace marrowgate::shell
