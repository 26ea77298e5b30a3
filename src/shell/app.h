#pragma once

#include <stop_token>
#include <string>
#include <thread>

#include "logger/logger.h"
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
  void StartUp();

  const NamespacedConf confs_;
  std::stop_source shutdown_;
  BuilderParams params_;
  Builder builder_;
};

}  // namespace marrowgate::shell
