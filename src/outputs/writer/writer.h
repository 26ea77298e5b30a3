#pragma once

#include "base/runner.h"
#include "conf/setting.h"
#include "jzdata/streams.h"
#include "logger/logger.h"

/// Hands every record of the record queue to every output. A full output queue holds it up, and
/// with it the whole road: nothing is dropped.
namespace marrowgate::writer {

struct Conf {
  conf::Settings Rows();

  int64_t WriterPoolSize = 0;
};

/// Serves the outputs that are registered by now.
base::RunnerPtr Build(const Conf& conf, jzdata::RecordQueue& records,
                      const jzdata::OutputStreamManager& outputs, const logger::Logger& log);

}  // namespace marrowgate::writer
