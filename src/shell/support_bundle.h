#pragma once

#include <string>
#include <vector>

#include "logger/logger.h"
#include "shell/flags.h"
#include "shell/universal_conf.h"

namespace marrowgate::shell {

/// Every private key file that the environment or `conf` names.
std::vector<std::string> PrivateKeyFiles(UniversalConf conf);

/// Writes a support bundle from the command line, without reading the configuration.
Result<> RunSupportBundle(const logger::Logger& log, const SupportBundlerFlags& flags,
                          base::AppName app);

}  // namespace marrowgate::shell
