/*
 * Runs one collector process from construction to shutdown. Run registers the metrics, starts the
 * HTTP server and only then a start-up thread, which builds the modules, sets ready_ and collects
 * metrics until shutdown, while the calling thread waits for a signal. They share params_, which
 * holds the queues, the logger and the token of shutdown_.
 */
#include "shell/app.h"

#include "base/thread.h"
#include "metrics/collection/collect.h"
#include "metrics/stats.h"
#include "shell/api/call_home.h"
#include "shell/api/routes.h"
#include "shell/app_info.h"
#include "shell/print_conf.h"
#include "shell/shutdown.h"
#include "shell/support_bundle.h"

namespace marrowgate::shell {
namespace {

std::vector<base::AppType> AppTypesOf(base::AppName app) {
  switch (app) {
    case base::AppName::Talvenor: return {base::AppType::Snmp};
    case base::AppName::Miravest: return {base::AppType::Trap};
    default: return {base::AppType::Flow, base::AppType::Trace};
  }
}

// The reference points into `result`, so the caller has to keep that object in a variable of its
// own.
template <typename T>
const T& OrEndForHttpServer(const Result<T>& result, const logger::Logger& log) {
  if (!result) {
    log.Fatal("exiting because failed to create http server",
              {{"code", "httpserver/invalid"}, {"reason", result.error()}});
  }
  return *result;
}

}  // namespace

// The order of the members in the class matters: params_ reads confs_, apiConf_ and shutdown_, and
// builder_ keeps references to confs_ and params_. A failed apiConf_ only yields the instance name
// "default" here; Run deals with the error.
App::App(NamespacedConf confs, const logger::Logger& log, std::string version)
    : confs_(std::move(confs)),
      apiConf_(api::NewConf(kEnvPrefix)),
      params_{.AppName = confs_.Default.App,
              .AppTypes = AppTypesOf(confs_.Default.App),
              .InstanceName = apiConf_ ? apiConf_->InstanceName : "default",
              .CollectorVersion = std::move(version),
              .Logger = log,
              .ShutdownCtx = shutdown_.get_token(),
              .RecordStream = jzdata::RecordQueue(confs_.Default.RecordStreamMaxSize)},
      builder_(confs_, params_) {
  PrintConf(log, confs_);
}

void App::Run() {
  GenerateMetricsStats();
  const api::Services services{
      .App = params_.AppName,
      .Logger = params_.Logger,
      .Ready = ready_,
      .Metrics = params_.MetricsProvider,
      .ApplyDefinitions = params_.SnmpApplyDefinitionsStream,
      .ControlSignals = params_.SnmpControlSigStream,
      .PrivateKeyFiles = PrivateKeyFiles(confs_.Default),
  };
  const auto server = api::RunHTTPServer(OrEndForHttpServer(apiConf_, params_.Logger), services);
  OrEndForHttpServer(server, params_.Logger);

  std::jthread startUp = base::StartThread("start-up", [this](auto) { StartUp(); });
  WaitForShutdownSignal([&] {
    shutdown_.request_stop();
    // The join has to come before Stop, because Stop walks running_, which Builder::Run fills on
    // the start-up thread, and closes RecordStream, which Collect was given there.
    startUp.join();
    builder_.Stop();
  });
}

void App::GenerateMetricsStats() {
  metrics::Provider& provider = params_.MetricsProvider;
  metrics::RegisterStandardCollectors(provider.DefaultRegistry());
  const metrics::Stats stats(params_.Logger, params_.ShutdownCtx);
  if (const Result<> registered = metrics::RegisterSystemMetrics(provider, stats); !registered) {
    params_.Logger.Error("error getting process", {{"error", registered.error()}});
  }
  RegisterAppInfo(provider.DefaultRegistry(), params_.InstanceName, params_.CollectorVersion);
}

// Returns when shutdown begins, once call home has ended too: a report under way is cancelled at
// once, as the client does not wait for a lookup stuck in the system's resolver.
void App::StartUp() {
  if (!builder_.Run()) return;
  ready_ = true;
  const std::jthread callHome = base::StartThread("call-home", [this](auto) {
    // Run has already ended the process if apiConf_ held an error, so it can be dereferenced here.
    api::RunCallHomeService(params_.ShutdownCtx, *apiConf_, params_.Logger);
  });
  collection::Collect(params_.ShutdownCtx, params_.MetricsProvider,
                      base::Seconds(confs_.Default.MetricsInterval), params_.RecordStream,
                      params_.Logger);
}

}  // namespace marrowgate::shell
