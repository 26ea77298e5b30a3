#pragma once

#include <stop_token>

#include "logger/logger.h"
#include "shell/api/conf.h"

namespace marrowgate::api {

/// Until `stop`, posts a usage report at once and then daily. A report is made from the API's own
/// metrics page; one that fails is dropped without a word.
void RunCallHomeService(const std::stop_token& stop, const Conf& conf, const logger::Logger& log);

}  // namespace marrowgate::api
