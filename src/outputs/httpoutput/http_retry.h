#pragma once

#include <stop_token>
#include <string_view>

#include "logger/logger.h"
#include "outputs/httpoutput/retry_strategy.h"

namespace marrowgate::httpoutput {

/// Replays a request until the strategy says stop. Each connection worker has its own.
class HTTPRetry {
 public:
  HTTPRetry(const RetryStrategy& strategy, logger::Logger log)
      : strategy_(strategy), log_(std::move(log)) {}

  /// Gives the failure of the last attempt. Bulk items that the answer reports as failed are only
  /// logged, at most once a minute.
  Result<> Do(const httpclient::Client& client, const httpclient::Request& request,
              const std::stop_token& stop = {});

 private:
  void LogErrorsIfAny(std::string_view body);

  const RetryStrategy& strategy_;
  const logger::Logger log_;
  base::Instant nextReport_ = base::Instant::min();
};

}  // namespace marrowgate::httpoutput
