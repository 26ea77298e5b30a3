#pragma once

#include <memory>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "base/runner.h"
#include "jzdata/streams.h"
#include "outputs/kafkaproducer/producer.h"
#include "outputs/kafkaproducer/record_processor.h"

namespace marrowgate::kafkaproducer {

/// Feeds a pool of producers from the output's queue, and replaces the whole pool when one of them
/// loses its connection. Until the new pool has found a broker nobody reads the queue, so an outage
/// holds up the road instead of costing records.
class ProducerPoolManager final : public base::Runner {
 public:
  ProducerPoolManager(std::string_view confNamespace, Conf conf, OutputRecordProcessor processor,
                      std::shared_ptr<jzdata::RecordQueue> stream, Counters counters,
                      const logger::Logger& log);

  /// Makes the first pool, however long that takes. Returns false if it was cut short by `stop`.
  bool Connect(const std::stop_token& stop);

  void Run() override;
  void Stop() override;

 private:
  struct Pool {
    void Drain(const std::stop_token& abandon);

    std::stop_source Restart;
    std::vector<std::unique_ptr<KafkaProducer>> Producers;
  };

  std::unique_ptr<KafkaProducer> NewProducer(const std::stop_token& stop);
  void Manage(const std::stop_token& abandon);
  bool Reconnect(const std::stop_token& abandon);
  void RunPool(Pool replaced, const std::stop_token& abandon);
  void Process(KafkaProducer& producer, const std::stop_token& abandon);

  const Conf conf_;
  const OutputRecordProcessor processor_;
  const std::shared_ptr<jzdata::RecordQueue> stream_;
  const Counters counters_;
  const logger::Logger log_;
  const logger::Logger connectLog_;
  const logger::Logger producerLog_;
  std::stop_source closing_;
  Pool pool_;
  std::jthread manager_;
};

}  // namespace marrowgate::kafkaproducer
