#pragma once

#include <cstdint>

#include "base/clock.h"
#include "base/error.h"
#include "http/httpclient/client.h"

namespace marrowgate::httpoutput {

/// What counts as a failure, and whether and when to try again. Attempts count from 1.
class RetryStrategy {
 public:
  virtual ~RetryStrategy() = default;
  virtual Result<> CheckResponseForFailure(const Result<httpclient::Response>& response) const = 0;
  virtual bool ShouldRetry(int64_t attempt, const Error& failure) const = 0;

  /// Whether a pause comes before a retry, and how long it is after this failed attempt.
  virtual bool ShouldWait() const = 0;
  virtual base::Duration CalculateNextWaitInterval(int64_t attempt) const = 0;
};

/// Retries every failure `maxAttempts` times, so it makes one attempt more than that.
class MaxAttemptsSameWaitIntervalStrategy final : public RetryStrategy {
 public:
  MaxAttemptsSameWaitIntervalStrategy(int64_t maxAttempts, base::Duration waitInterval)
      : maxAttempts_(maxAttempts), waitInterval_(waitInterval) {}

  Result<> CheckResponseForFailure(const Result<httpclient::Response>& response) const override;
  bool ShouldRetry(int64_t attempt, const Error&) const override { return attempt <= maxAttempts_; }
  bool ShouldWait() const override { return true; }
  base::Duration CalculateNextWaitInterval(int64_t) const override { return waitInterval_; }

 private:
  int64_t maxAttempts_;
  base::Duration waitInterval_;
};

struct RetrySettings {
  bool RetryEnable = false;
  bool RetryOnTimeoutEnable = false;  ///< without it, other failures are retried without a pause
  base::Duration RetryBackoff{};      ///< the pause grows by this much with each attempt
  int64_t MaxAttempts = 0;            ///< the first included
};

class ConfigurableRetryStrategy final : public RetryStrategy {
 public:
  explicit ConfigurableRetryStrategy(RetrySettings settings) : settings_(settings) {}

  Result<> CheckResponseForFailure(const Result<httpclient::Response>& response) const override;
  bool ShouldRetry(int64_t attempt, const Error& failure) const override;
  bool ShouldWait() const override { return settings_.RetryOnTimeoutEnable; }
  base::Duration CalculateNextWaitInterval(int64_t attempt) const override;

 private:
  RetrySettings settings_;
};

}  // namespace marrowgate::httpoutput
