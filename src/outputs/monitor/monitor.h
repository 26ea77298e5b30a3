#pragma once

#include "base/runner.h"
#include "conf/setting.h"
#include "jzdata/streams.h"
#include "logger/logger.h"

/// Writes nothing: it counts the records that pass the writer, and logs their rate.
namespace marrowgate::monitor {

struct Conf {
  conf::Settings Rows();

  bool Enable = false;
  int64_t Interval = 0;      ///< seconds
  int64_t EvalInterval = 0;  ///< accepted, and read by nothing
  int64_t WorkerPoolSize = 0;
};

base::RunnerPtr Build(const Conf& conf, jzdata::OutputStreamManager& outputs,
                      const logger::Logger& log);

}  // namespace marrowgate::monitor
