#pragma once

#include <stop_token>

#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"

namespace marrowgate::collection {

/// Until `stop`, puts one record of type "metric" on the queue for each counter and gauge: at once,
/// and then at every interval. One that is not positive becomes 900 seconds, with a warning.
void Collect(const std::stop_token& stop, metrics::Provider& provider, base::Duration interval,
             jzdata::RecordQueue& records, const logger::Logger& log);

}  // namespace marrowgate::collection
