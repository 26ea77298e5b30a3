/*
 * Prepares a search cluster before data is written to it. `RunBootstrap` sets up the TLS
 * configuration and the client once, then repeats the whole sequence of steps until it passes or a
 * stop is requested. Every attempt starts again at the policy, so each step has to cope with what
 * an earlier attempt left behind.
 */
#include "outputs/search/bootstrap.h"

#include "base/thread.h"
#include "outputs/search/installer.h"
#include "outputs/search/policy.h"
#include "outputs/search/write_index.h"

namespace marrowgate::search {
namespace {

// Carries the error code as well as the text, so that callers can tell a shutdown from a real
// failure.
Failure Canceled() {
  return Fail(Error("context canceled", std::make_error_code(std::errc::operation_canceled)));
}

// The order is fixed by what refers to what: index templates are composed of component templates,
// and a write index takes its settings from the index template it matches at creation.
Result<> Bootstrap(const RestClient& client, const Profile& profile, const BootstrapParams& params,
                   const std::stop_token& stop, const logger::Logger& log) {
  if (!params.IndexTemplateEnable) {
    log.Info("index templates insert process has been disabled");
    return {};
  }
  log.Info("index template insert process is enabled");
  if (params.PolicyID) {
    RETURN_IF_ERROR(EnsurePolicy(client, profile, *params.PolicyID, log),
                    "error while creating default {} policy", profile.Policy.Kind);
  }
  const TemplateInstaller installer(client, profile.Name, params.IndexTemplateOverwrite, log);
  // A false result is taken to mean that `stop` was requested.
  if (!installer.HandleComponentTemplates(params.ComponentTemplates, params.Times.ChunkWait, stop))
    return Canceled();
  if (const Result<> installed = installer.HandleIndexTemplates(params.IndexTemplates);
      !installed) {
    return Fail(fmt::runtime(profile.IndexTemplatesFailed), installed.error());
  }
  for (const templates::IndexTemplate& index : params.IndexTemplates) {
    // Without an alias there is no write index to create.
    if (index.WriteAlias.empty()) continue;
    RETURN_IF_ERROR(CreateWriteIndex(client, index.WriteAlias, log),
                    "error while creating write index");
  }
  return {};
}

}  // namespace

Result<> RunBootstrap(const Profile& profile, const Cluster& cluster, const BootstrapParams& params,
                      const std::stop_token& stop, const logger::Logger& log) {
  // Stays outside the loop, because trying again would not mend unusable TLS files.
  ASSIGN_OR_RETURN(
      const httpclient::TlsConfig tls,
      InContext(profile.Client.Transport, httpclient::BuildTlsConfig(cluster.Transport)));
  const RestClient client(profile, cluster, {.Tls = tls, .Timeout = params.Times.RequestTimeout},
                          stop);
  const logger::Logger named = log.Named(fmt::format("bootstrapper[{}]", profile.Name));
  do {
    const Result<> done = Bootstrap(client, profile, params, stop, named);
    // Checked before the result, so that requests aborted by the shutdown are not logged as a
    // bootstrap failure. A stop also wins over an attempt that has just succeeded.
    if (stop.stop_requested()) break;
    if (done) return {};
    logger::CodedError{done.error(), fmt::format("{}/bootstrap-failure", profile.Name),
                       fmt::format("failed to bootstrap {}. retrying...", profile.Name)}
        .Log(named);
  } while (base::SleepWithContext(stop, params.Times.BootstrapWait));
  return Canceled();
}

}  // namespace marrowgate::search
