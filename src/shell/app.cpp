#include "shell/app.h"

#include "base/thread.h"
#include "shell/print_conf.h"
#include "shell/shutdown.h"

namespace marrowgate::shell {
namespace {

std::vector<base::AppType> AppTypesOf(base::AppName app) {
  switch (app) {
    case base::AppName::Talvenor: return {base::AppType::Snmp};
    case base::AppName::Miravest: return {base::AppType::Trap};
    default: return {base::AppType::Flow, base::AppType::Trace};
  }
}

}  // namespace

App::App(NamespacedConf confs, const logger::Logger& log, std::string version)
    : confs_(std::move(confs)),
      params_{.AppName = confs_.Default.App,
              .AppTypes = AppTypesOf(confs_.Default.App),
              .InstanceName = "default",
              .CollectorVersion = std::move(version),
              .Logger = log,
              .ShutdownCtx = shutdown_.get_token(),
              .RecordStream = jzdata::RecordQueue(confs_.Default.RecordStreamMaxSize)},
      builder_(confs_, params_) {
  PrintConf(log, confs_);
}

void App::Run() {
  std::jthread startUp = base::StartThread("start-up", [this](auto) { StartUp(); });
  WaitForShutdownSignal([&] {
    shutdown_.request_stop();
    startUp.join();
    builder_.Stop();
  });
}

void App::StartUp() { builder_.Run(); }

}  // namespace marrowgate::shell
