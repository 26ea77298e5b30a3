#pragma once

#include <string>

#include "base/runner.h"
#include "conf/setting.h"
#include "jzdata/streams.h"
#include "logger/logger.h"

/// Writes each record to standard output as one nested JSON document.
namespace marrowgate::stdoutput {

struct Conf {
  conf::Settings Rows();

  bool Enable = false;
  std::string Format;
  std::string AllowedRecordTypes;
};

base::RunnerPtr Build(const Conf& conf, jzdata::OutputStreamManager& outputs,
                      const logger::Logger& log);

}  // namespace marrowgate::stdoutput
