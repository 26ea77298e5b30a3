/*
 * Builds a support bundle in a temporary staging directory and returns it as a compressed tar
 * archive held in memory. Private keys are excluded first, then logs, configuration, integrations
 * and extra artifacts are copied in, and snapshots of the metrics are added before the tree is
 * archived. A failure with the logs, the configuration or the archive ends the bundle; failures
 * with integrations, extra artifacts and metrics are only logged. The removal of the staging
 * directory is attempted on success and failure alike.
 */
#include "shell/support/bundler.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "base/thread.h"
#include "base/time_text.h"
#include "conf/encrypt/encrypt.h"
#include "shell/support/tarball.h"

namespace marrowgate::support {
namespace {

namespace fs = std::filesystem;

// Tests both the path as written, made absolute and normalised, and the file it leads to through
// links, so a link to "/root/.age/key.age" matches under another name. When canonical fails, as on
// a missing file, it gives an empty path, which matches nothing.
bool IsAgeKey(const std::string& path) {
  std::error_code ignored;
  const auto named = [](const fs::path& p) { return p.native().ends_with("/.age/key.age"); };
  return named(fs::absolute(path, ignored).lexically_normal()) ||
         named(fs::canonical(path, ignored));
}

Result<std::string> WriteSnapshot(const std::string& directory, std::string_view text) {
  if (text.empty()) return Fail("content is empty. not writing to file");
  RETURN_IF_ERROR(base::MakeDirectories(directory, 0755), "error while creating directory '{}'",
                  directory);
  // The time has a resolution of one second, so UnusedPath keeps two snapshots within the same
  // second apart, as "metrics-20250131235959.txt" and "metrics-20250131235959-1.txt".
  const std::string path =
      UnusedPath(directory + base::FormatLocal(base::Now(), "/metrics-%Y%m%d%H%M%S.txt"));
  RETURN_IF_ERROR(base::ReplaceFile(path, text, 0644));
  return path;
}

}  // namespace

std::string DefaultLogDir(base::AppName app) {
  return fmt::format("/var/log/marrowgate/{}", String(app));
}

bool IsIntegration(std::string_view name) {
  constexpr std::string_view kNames[] = {"cribl",  "elasticsearch", "opensearch-dashboards",
                                         "kibana", "opensearch",    "splunk"};
  return std::ranges::count(kNames, name) > 0;
}

std::string BuildBundleName() {
  return base::FormatLocal(base::Now(), "jz_support_bundle-%Y%m%dT%H%M%S.tar.gz");
}

// `registry` is kept by reference and must outlive the bundler. `log_` has to stay declared before
// `copier_`, which is built from it.
Bundler::Bundler(base::AppName app, BundleOptions options, const metrics::Registry& registry,
                 const logger::Logger& log, std::stop_token stop)
    : options_(std::move(options)),
      registry_(registry),
      log_(log.Named("support_bundler")),
      stop_(std::move(stop)),
      copier_(log_, true) {
  if (options_.LogDirPath.empty()) options_.LogDirPath = DefaultLogDir(app);
  if (options_.ConfigDirPath.empty()) options_.ConfigDirPath = kDefaultConfigDir;
  // Negative values fall here as well as zero: -5 becomes one snapshot, and an interval of -5
  // becomes 1000 milliseconds.
  if (options_.MetricsTimes < 1) options_.MetricsTimes = 1;
  if (options_.MetricsInterval < 1) options_.MetricsInterval = 1000;
}

Result<std::string> Bundler::Bundle() {
  ASSIGN_OR_RETURN(std::string archive, Build(), "error bundling support");
  return archive;
}

Result<> Bundler::BundleToDir(const std::string& directory) {
  ASSIGN_OR_RETURN(const std::string archive, Bundle(), "error creating support bundle");
  const std::string output = base::CleanPath(directory);
  log_.Info("writing support bundle to directory", {{"outputDirPath", output}});
  RETURN_IF_ERROR(base::MakeDirectories(output, 0755), "error creating directory");
  RETURN_IF_ERROR(base::ReplaceFile(base::JoinPath(output, BuildBundleName()), archive, 0600,
                                    base::FileMode::Force),
                  "error writing to file");
  return {};
}

Result<std::string> Bundler::Build() {
  const char* temporary = std::getenv("TMPDIR");
  std::string staging =
      base::JoinPath(temporary && *temporary ? temporary : "/tmp", "support-bundleXXXXXX");
  // mkdtemp writes the chosen name over the six X characters, so `staging` holds the real path
  // afterwards. The directory is open to its owner only, which matters because decrypted
  // configuration may land in it.
  if (!mkdtemp(staging.data())) {
    return Wrap(Error::FromErrno("mkdir", staging), "error creating temporary directory");
  }
  // The result is held back until the staging directory has been dealt with, even when building
  // failed. A failed removal is logged and does not cost the archive.
  Result<std::string> archive = BuildIn(staging);
  std::error_code failed;
  fs::remove_all(staging, failed);
  if (failed) {
    log_.Error("error removing tmp directory",
               {{"tmpDirPath", staging},
                {"error", Error::FromErrno("error removing directory", staging, failed.value())}});
  } else {
    log_.Debug("removed directory", {{"dirPath", staging}});
  }
  return archive;
}

Result<std::string> Bundler::BuildIn(const std::string& staging) {
  // The staging directory may lie inside a source, for example when "/tmp" is given as an
  // artifact; without this the copy would take in its own output.
  copier_.Exclude(staging);
  ExcludePrivateKeys();
  RETURN_IF_ERROR(BundleFiles(staging), "error bundling files");
  RetrieveMetrics(staging + "/metrics");
  ASSIGN_OR_RETURN(std::string archive, Tar(staging, log_), "error creating tarball");
  return archive;
}

// All sources are searched before any is copied, because one may link to a key in another.
void Bundler::ExcludePrivateKeys() {
  for (const std::string& path : options_.PrivateKeyFiles) copier_.Exclude(path);
  std::vector<std::string> sources = options_.MiscArtifactPaths;
  sources.insert(sources.end(), {options_.LogDirPath, options_.ConfigDirPath});
  for (const std::string& source : sources) {
    if (IsAgeKey(source)) copier_.Exclude(source);
    std::error_code failed;
    // The walk does not enter linked directories, and neither does the copy. An error, such as a
    // source that is missing or is a plain file, ends the walk of this source only.
    for (fs::recursive_directory_iterator
             entry(source, fs::directory_options::skip_permission_denied, failed),
         end;
         !failed && entry != end; entry.increment(failed)) {
      if (IsAgeKey(entry->path())) copier_.Exclude(entry->path());
    }
  }
}

Result<> Bundler::BundleFiles(const std::string& staging) const {
  log_.Info("retrieving logs from logs directory", {{"logsDirPath", options_.LogDirPath}});
  RETURN_IF_ERROR(copier_.Copy(options_.LogDirPath, staging + "/logs"), "error bundling logs");
  RETURN_IF_ERROR(BundleConfigs(staging + "/configs"), "error bundling configs");
  BundleIntegrations(staging + "/integrations");
  BundleMiscArtifacts(staging + "/misc-artifacts");
  return {};
}

Result<> Bundler::BundleConfigs(const std::string& target) const {
  log_.Info("retrieving configs from configs directory",
            {{"configsDirPath", options_.ConfigDirPath}});
  RETURN_IF_ERROR(copier_.Copy(options_.ConfigDirPath, target), "error copying configs");
  // Copy succeeds without making `target` when the source is excluded, hence the check. Decryption
  // works on the staged copy, not on the source directory.
  if (options_.Decrypt && base::IsDirectory(target)) return encrypt::DecryptTree(target);
  return {};
}

void Bundler::BundleIntegrations(const std::string& target) const {
  constexpr std::pair<std::string_view, const char*> kKinds[] = {{"configs", "/etc/"},
                                                                 {"logs", "/var/log/"}};
  std::vector<Error> errors;
  for (const std::string& name : options_.IntegrationLogs) {
    for (const auto& [kind, parent] : kKinds) {
      // A name outside the list gives an empty source, whose copy fails and is reported with the
      // other failures, so the name is not used to read a directory.
      const std::string source = IsIntegration(name) ? parent + name : "";
      log_.Info(fmt::format("retrieving integration {}", kind),
                {{"integration", name}, {fmt::format("{}_path", kind), source}});
      // For "kibana", /etc/kibana lands in "integrations/kibana/configs/kibana", since Copy keeps
      // the last path element.
      const Result<> copied = copier_.Copy(source, fmt::format("{}/{}/{}", target, name, kind));
      if (!copied) errors.push_back(copied.error());
    }
  }
  LogFailures("error bundling integration artifacts", errors);
}

void Bundler::BundleMiscArtifacts(const std::string& target) const {
  std::vector<Error> errors;
  for (const std::string& path : options_.MiscArtifactPaths) {
    log_.Info("retrieving miscellaneous artifacts", {{"artifact_path", path}});
    // Artifacts share one directory, so two sources named "a.log" become "a.log" and "a-1.log".
    if (const Result<> copied = copier_.Copy(path, target); !copied)
      errors.push_back(copied.error());
  }
  LogFailures("error bundling miscellaneous artifacts", errors);
}

void Bundler::RetrieveMetrics(const std::string& target) const {
  log_.Info("retrieving metrics");
  const logger::Logger log = log_.Named("metrics_service");
  std::vector<Error> errors;
  // A stop request ends the rounds, and what was collected until then still goes into the bundle.
  for (int64_t i = 0; i < options_.MetricsTimes && !stop_.stop_requested(); ++i) {
    if (const auto path = WriteSnapshot(target, metrics::Exposition(registry_.Gather()))) {
      log.Info("metrics written to file", {{"path", *path}});
    } else {
      errors.push_back(path.error().Wrapped("error while writing to file"));
    }
    if (options_.MetricsTimes > 1) {
      log.Info("waiting for next metrics retrieval",
               {{"waitIntervalInMs", options_.MetricsInterval}});
      base::SleepWithContext(stop_, base::Millis(options_.MetricsInterval));
    }
  }
  LogFailures("error bundling metrics", errors);
}

void Bundler::LogFailures(std::string_view message, std::span<const Error> errors) const {
  if (!errors.empty()) log_.Error(message, {{"error", Error::Join(errors)}});
}

}  // namespace marrowgate::support
