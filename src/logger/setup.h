#pragma once

#include <string>
#include <string_view>

#include "base/app.h"
#include "conf/setting.h"
#include "logger/logger.h"

namespace marrowgate::logger {

/// These come from the environment alone, because the logger is needed before the rest.
struct Conf {
  static Conf GetDefault(base::AppName app);
  conf::Settings Rows();

  std::string Level;
  bool DevelopmentEnable = false;
  std::string Encoding;
  bool FileLogEnable = false;
  std::string FileLogFilename;
  int FileLogMaxSize = 0;  ///< MiB
  int FileLogMaxAge = 0;   ///< days
  int FileLogMaxBackups = 0;
  bool FileLogCompress = false;
};

struct AppLogger {
  Logger Log;
  logger::Conf Conf;
};

/// Builds the logger of the process, and makes it the global one.
Result<AppLogger> SetupLogger(std::string_view prefix, base::AppName app);

}  // namespace marrowgate::logger
