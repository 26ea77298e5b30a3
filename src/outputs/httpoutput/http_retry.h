#pragma once

#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "logger/logger.h"
#include "outputs/httpoutput/retry_strategy.h"

namespace marrowgate::httpoutput {

/// What became of a request, attempt by attempt.
struct Response {
  int64_t TotalAttempts() const { return std::ssize(HTTPResponseErrs); }
  const Result<>& FinalErr() const { return HTTPResponseErrs.back(); }
  bool Success() const { return FinalErr().has_value(); }

  std::vector<std::optional<httpclient::Response>> HTTPResponses;  ///< empty where none came
  std::vector<Result<>> HTTPResponseErrs;  ///< the strategy's verdict on each
  std::vector<base::Duration> WaitTimes;
};

/// Replays a request until the strategy says stop. Each connection worker has its own.
class HTTPRetry {
 public:
  HTTPRetry(const RetryStrategy& strategy, logger::Logger log)
      : strategy_(strategy), log_(std::move(log)) {}

  /// Fails only if an answer breaks off; a request that never succeeded is a `Response` too. Bulk
  /// items that the last answer reports as failed are only logged, at most once a minute.
  Result<Response> Do(const httpclient::Client& client, const httpclient::Request& request,
                      const std::stop_token& stop = {});

 private:
  bool AwaitRetry(Response& history, const std::stop_token& stop) const;
  void LogErrorsIfAny(std::string_view body);

  const RetryStrategy& strategy_;
  const logger::Logger log_;
  base::Instant nextReport_ = base::Instant::min();
};

}  // namespace marrowgate::httpoutput
