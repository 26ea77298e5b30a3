/*
 * Joins a metrics registry with the steps that fill it at start-up. Initialize runs the collectors
 * and lets the providers fill a DefaultMetricCollection, which Collection then hands out.
 * CreateBuilder declares further metrics on the same registry, and ToHttpHandler serves its page.
 * The client keeps a reference to the registry, which must outlive it.
 */
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "http/httpserver/message.h"
#include "metrics/brenwick/builder.h"

namespace marrowgate::brenwick {

// Holds references, so it cannot be reassigned and must not outlive the metrics it names.
struct MessageMetrics {
  metrics::Counter& MsgCounter;
  metrics::Counter& MsgErrorCounter;
  Histogram& MsgBytes;
  Histogram& MsgDurationMs;
};

struct RequestMetrics {
  metrics::Counter& ReqCount;
  metrics::Counter& ReqErrorCount;
  Histogram& ReqSizeBytes;
  Histogram& ReqDurationMs;
  Histogram& RespSizeBytes;
};

/// Each member gives the metrics for some labels, and is empty unless a provider has filled it.
struct DefaultMetricCollection {
  // Calling a member that is still empty throws std::bad_function_call, so test it first.
  std::function<MessageMetrics(const metrics::Labels&)> ConsumerMetrics;
  std::function<MessageMetrics(const metrics::Labels&)> ProducerMetrics;
  std::function<RequestMetrics(const metrics::Labels&)> GrpcMetrics;
};

using Collector = std::function<Result<>(metrics::Registry&)>;
using ProviderConstructor = std::function<void(metrics::Registry&, DefaultMetricCollection&)>;

class Client {
 public:
  explicit Client(metrics::Registry& registry, std::vector<Collector> collectors = {},
                  std::vector<ProviderConstructor> providers = {})
      : registry_(registry), collectors_(std::move(collectors)), providers_(std::move(providers)) {}

  /// Registers the collectors, up to the first that fails, and then builds the collection.
  Result<> Initialize();
  // Throws std::logic_error with the message of the failure; otherwise returns this client, for
  // chaining.
  Client& MustInitialize();
  bool Initialized() const { return collection_.has_value(); }
  // Throws std::bad_optional_access until Initialize has got past the collectors.
  const DefaultMetricCollection& Collection() const { return collection_.value(); }

  httpserver::Handler ToHttpHandler() const;
  SetBuilder CreateBuilder() const { return SetBuilder(registry_); }

 private:
  metrics::Registry& registry_;
  const std::vector<Collector> collectors_;
  const std::vector<ProviderConstructor> providers_;
  std::optional<DefaultMetricCollection> collection_;
};

}  // namespace marrowgate::brenwick
