#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/runner.h"
#include "http/httpclient/client.h"
#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "outputs/httpoutput/retry_strategy.h"

/// The engine under every output that posts records over HTTP:
///
///   record queue -> batch workers -> 16 finished bodies -> connection workers -> addresses
///
/// Every stage waits for the next, so a stalled receiver slows the road and memory stays bounded.
namespace marrowgate::httpoutput {

/// Names one stream of bodies.
using BatchId = std::string;

struct BatchStrategy {
  /// Appends the record to a body, and may change it first. What it appended before a failure is
  /// discarded. Each batch worker calls a copy of its own, so it may keep an encoder or a cache.
  std::function<Result<>(jzdata::Record& record, base::Buffer& body)> PreprocessRecord;

  /// Called by all connection workers at once.
  std::function<Result<httpclient::Request>(std::string_view address, std::string_view body)>
      BuildHttpRequest;
};

struct BatchManager {
  /// By record type. A type with the empty id is not sent.
  std::array<BatchId, jzdata::kRecordTypeCount> BatchRouter;
  std::map<BatchId, BatchStrategy> BatchStrategies;
};

/// Sends the allowed types as the one batch "default".
BatchManager NewDefaultBatchManager(const jzdata::AllowedRecordTypes& allowed,
                                    BatchStrategy strategy);

/// With one, an address is used only from a good probe until its next failed send. Both are called
/// for several addresses at once.
struct HealthCheckManager {
  std::function<Result<httpclient::Request>(std::string_view address)> BuildHealthCheck;
  std::function<Result<>(const Result<httpclient::Response>& response)> ResolveHealthCheck;
};

struct Timing {
  base::Duration StartDelay = std::chrono::seconds(5);  ///< leaves time for the first probes
  base::Duration NoConnectionSleep = std::chrono::seconds(3);
  base::Duration HealthCheckSleep = std::chrono::seconds(5);
  base::Duration RequestTimeout = std::chrono::minutes(2);
};

struct Options {
  std::string Name;  ///< labels the metrics; in the logger's name a "_" becomes "-"
  std::string Namespace;
  std::vector<std::string> Addresses;  ///< trimmed; empty ones are skipped
  int64_t BatchWorkers = 1;
  int64_t ConnectionWorkers = 1;
  int64_t MaxBytes = 0;  ///< of a body; only a single record may exceed it
  base::Duration FlushInterval{};
  std::string Prefix;  ///< before each record of a body but the first
  std::string Suffix;  ///< after each record
  BatchManager Batches;
  httpclient::TransportParams Transport;
  std::optional<HealthCheckManager> HealthCheck;
  std::shared_ptr<const RetryStrategy> Retry;
  Timing Times;
};

/// Its `Stop` returns when every record of the closed queue is sent or given up, and so not while
/// it holds a body and no address is alive. Destroying it abandons whatever it holds.
base::RunnerPtr NewHttpOutput(const Options& options, std::shared_ptr<jzdata::RecordQueue> records,
                              metrics::Provider& provider, const logger::Logger& log);

}  // namespace marrowgate::httpoutput
