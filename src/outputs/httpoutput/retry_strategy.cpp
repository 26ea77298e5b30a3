/*
 * Judges answers for the retry loop and, for the configurable strategy, decides on further
 * attempts and their pauses. Both strategies accept any successful status and put the body of a
 * refusal into the error.
 */
#include "outputs/httpoutput/retry_strategy.h"

namespace marrowgate::httpoutput {

Result<> MaxAttemptsSameWaitIntervalStrategy::CheckResponseForFailure(
    const Result<httpclient::Response>& response) const {
  if (!response) return Wrap(response.error(), "check response failure");
  if (response->Successful()) return {};
  return Fail("status code {} is not between 200 and 299: {}", response->Status, response->Body);
}

Result<> ConfigurableRetryStrategy::CheckResponseForFailure(
    const Result<httpclient::Response>& response) const {
  // The wrapped error must still answer to timed_out, which ShouldRetry looks for.
  if (!response) return Wrap(response.error(), "error while performing request");
  if (response->Successful()) return {};
  return Fail("error from checking status code: unsuccessful http response status code {}; {}",
              response->Status, response->Body);
}

bool ConfigurableRetryStrategy::ShouldRetry(int64_t attempt, const Error& failure) const {
  // `attempt` counts those already made: with MaxAttempts 3 it allows a retry after 1 and 2, but
  // not after 3.
  return settings_.RetryEnable && attempt < settings_.MaxAttempts &&
         (settings_.RetryOnTimeoutEnable || !failure.Is(std::errc::timed_out));
}

base::Duration ConfigurableRetryStrategy::CalculateNextWaitInterval(int64_t attempt) const {
  // Grows linearly: a backoff of 100 ms gives 100, then 200.
  return base::Span(attempt, settings_.RetryBackoff);
}

}  // namespace marrowgate::httpoutput
