#pragma once

#include "logger/logger.h"
#include "shell/universal_conf.h"

namespace marrowgate::shell {

/// Logs the configuration in force, one entry a setting, with secrets masked: first the global
/// one, then for each namespace word the components that take namespaces.
void PrintConf(const logger::Logger& log, NamespacedConf confs);

}  // namespace marrowgate::shell
