#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include <librdkafka/rdkafka.h>

#include "logger/logger.h"
#include "metrics/registry.h"
#include "outputs/kafkaproducer/conf.h"
#include "outputs/kafkaproducer/message.h"

namespace marrowgate::kafkaproducer {

struct Counters {
  metrics::Counter& Sent;
  metrics::Counter& Errored;
};

/// One librdkafka producer, and the thread that reads what became of its messages. Destroying it
/// abandons those that are undelivered.
class KafkaProducer {
 public:
  /// It requests a stop on `connectionLost` when a message fails for want of a broker.
  KafkaProducer(const Conf& conf, Counters counters, std::stop_source connectionLost,
                logger::Logger log)
      : conf_(conf),
        counters_(counters),
        connectionLost_(std::move(connectionLost)),
        log_(std::move(log)) {}

  /// Succeeds when a broker has described its cluster. Call it once, first.
  Result<> Connect(const std::stop_token& stop);

  /// Waits while the client's queue is full.
  void Send(const Message& message, const std::stop_token& abandon);

  /// After the last `Send`: hurries what is buffered, and waits until each message has its result.
  void StartDraining() { draining_ = true; }
  void AwaitDrained(const std::stop_token& abandon);

 private:
  struct Resend {
    std::string Topic;
    std::string Key;
    std::string Value;
    uintptr_t Failures;
  };

  Result<> CreateClient();
  Result<> AwaitBroker(const std::stop_token& stop);
  bool TryProduce(const Message& message, uintptr_t failures);
  void ReadResults(const std::stop_token& stop);
  void OnResult(const rd_kafka_message_t& result);
  void OnClientError(rd_kafka_resp_err_t error, std::string_view reason);
  void ReportFailure(std::string_view topic, rd_kafka_resp_err_t cause);

  const Conf& conf_;
  const Counters counters_;
  std::stop_source connectionLost_;
  const logger::Logger log_;
  std::atomic<bool> draining_ = false;

  // These belong to whoever polls the client: first `Connect`, then the reader.
  bool connected_ = false;
  bool allBrokersDown_ = false;
  std::string lastError_ = "timed out";
  std::deque<Resend> resends_;

  std::unique_ptr<rd_kafka_t, decltype(&rd_kafka_destroy)> client_{nullptr, rd_kafka_destroy};
  std::jthread reader_;
};

}  // namespace marrowgate::kafkaproducer
