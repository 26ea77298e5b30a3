#include "outputs/kafkaproducer/kafkaproducer.h"

#include "outputs/kafkaproducer/pool_manager.h"

namespace marrowgate::kafkaproducer {
namespace {

Counters NewCounters(std::string_view confNamespace, const Conf& conf, base::AppName app,
                     metrics::Provider& provider) {
  metrics::Labels labels = provider.Labels();
  labels.insert(
      {{"topic", conf.VersionedTopic()}, {"client_id", conf.ClientID}, {"message_type", "record"}});
  if (app == base::AppName::Kestrale) labels.emplace("namespace", confNamespace);
  const auto counter = [&](std::string name, std::string help) -> metrics::Counter& {
    return provider.DefaultRegistry().NewCounter({.Name = name, .Help = help, .Labels = labels});
  };
  return {counter("kafka_producer_messages_sent_total",
                  "Total count of messages the kafka producer sends."),
          counter("kafka_producer_messages_errored_total",
                  "Total count of messages that error in kafka producer.")};
}

Result<> Check(const Conf& conf) {
  if (conf.Brokers.find_first_not_of(", \t") == std::string::npos) {
    return Fail("at least one broker must be provided");
  }
  if (conf.ClientID.empty()) return Fail("client ID must be provided");
  return {};
}

}  // namespace

base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf, base::AppName app,
                      jzdata::OutputStreamManager& streams, std::string_view collectorVersion,
                      metrics::Provider& provider, const logger::Logger& log,
                      const std::stop_token& shutdown) {
  if (!conf.Enable) return nullptr;
  if (const Result<> checked = Check(conf); !checked) {
    log.Panic("failed to build producer namespace conf",
              {{"code", "kafka-producer/conf-error"}, {"reason", checked.error()}});
  }
  const auto stream = streams.Subscribe("kafka");
  auto manager = std::make_unique<ProducerPoolManager>(
      confNamespace, conf, OutputRecordProcessor(conf, collectorVersion), stream,
      NewCounters(confNamespace, conf, app, provider), log);
  if (manager->Connect(shutdown)) return manager;
  stream->Close();
  return nullptr;
}

}  // namespace marrowgate::kafkaproducer
