#pragma once

#include <atomic>
#include <stop_token>
#include <string>

#include "logger/logger.h"
#include "shell/api/conf.h"
#include "shell/builder.h"
#include "shell/universal_conf.h"

namespace marrowgate::shell {

/// The running program: what its modules share, and the tasks around them.
class App {
 public:
  App(NamespacedConf confs, const logger::Logger& log, std::string version);

  /// Ends in the graceful shutdown.
  [[noreturn]] void Run();

 private:
  void GenerateMetricsStats();
  void StartUp();

  const NamespacedConf confs_;
  const Result<api::Conf> apiConf_;  ///< a failure ends the process once the API is to start
  std::stop_source shutdown_;
  std::atomic<bool> ready_ = false;
  BuilderParams params_;
  Builder builder_;
};

}  // namespace marrowgate::shell
