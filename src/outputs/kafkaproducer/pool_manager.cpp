#include "outputs/kafkaproducer/pool_manager.h"

#include "base/thread.h"

namespace marrowgate::kafkaproducer {
namespace {

constexpr int64_t kDefaultPoolSize = 2;
constexpr std::chrono::seconds kFirstWait(1);
constexpr std::chrono::seconds kLongestWait(64);

}  // namespace

ProducerPoolManager::ProducerPoolManager(std::string_view confNamespace, Conf conf,
                                         OutputRecordProcessor processor,
                                         std::shared_ptr<jzdata::RecordQueue> stream,
                                         Counters counters, const logger::Logger& log)
    : conf_(std::move(conf)),
      processor_(std::move(processor)),
      stream_(std::move(stream)),
      counters_(counters),
      log_(log.Named("producer_pool_manager")),
      connectLog_(log.Named("kafka_producer")),
      producerLog_(log.Named(fmt::format("kafka_producer[{}]", confNamespace))) {}

bool ProducerPoolManager::Connect(const std::stop_token& stop) {
  const int64_t size = conf_.PoolSize < 1 ? kDefaultPoolSize : conf_.PoolSize;
  while (std::ssize(pool_.Producers) < size) {
    std::unique_ptr<KafkaProducer> producer = NewProducer(stop);
    if (!producer) return false;
    pool_.Producers.push_back(std::move(producer));
  }
  return true;
}

std::unique_ptr<KafkaProducer> ProducerPoolManager::NewProducer(const std::stop_token& stop) {
  for (auto wait = kFirstWait;; wait = std::min(wait * 2, kLongestWait)) {
    auto producer = std::make_unique<KafkaProducer>(conf_, counters_, pool_.Restart, producerLog_);
    const Result<> connected = producer->Connect(stop);
    if (connected) return producer;
    if (stop.stop_requested()) return nullptr;
    producer.reset();
    logger::CodedError{connected.error(), "kafka/cannot-initialize-producer",
                       "failed to initialize"}
        .Log(connectLog_);
    if (!base::SleepWithContext(stop, wait)) return nullptr;
  }
}

void ProducerPoolManager::Run() {
  manager_ = base::StartThread("kafka-pool", std::bind_front(&ProducerPoolManager::Manage, this));
}

void ProducerPoolManager::Stop() {
  log_.Info("initiating shutdown");
  closing_.request_stop();
  if (manager_.joinable()) manager_.join();
}

void ProducerPoolManager::Manage(const std::stop_token& abandon) {
  RunPool({}, abandon);
  while (!abandon.stop_requested() && !stream_->Drained()) {
    log_.Info("initiating restart");
    log_.Info("EOF error - restarting producer pool");
    Pool replaced = std::exchange(pool_, {});
    if (!Reconnect(abandon)) return replaced.Drain(abandon);
    log_.Info("restarted");
    RunPool(std::move(replaced), abandon);
  }
  pool_.Drain(abandon);
}

// A shutdown ends the search for a broker only if no record is waiting for one.
bool ProducerPoolManager::Reconnect(const std::stop_token& abandon) {
  std::stop_source giveUp;
  const std::stop_callback onAbandon(abandon, [&] { giveUp.request_stop(); });
  const std::stop_callback onClosing(closing_.get_token(), [&] {
    if (stream_->Drained()) giveUp.request_stop();
  });
  return Connect(giveUp.get_token());
}

// Returns when the queue is drained or the pool has to be replaced.
void ProducerPoolManager::RunPool(Pool replaced, const std::stop_token& abandon) {
  const std::stop_callback onAbandon(abandon, [&] { pool_.Restart.request_stop(); });
  std::vector<std::jthread> loops;
  for (const auto& producer : pool_.Producers) {
    loops.push_back(base::StartThread("kafka-records", [&](auto) { Process(*producer, abandon); }));
  }
  replaced.Drain(abandon);
}

void ProducerPoolManager::Process(KafkaProducer& producer, const std::stop_token& abandon) {
  producerLog_.Info("running");
  const std::stop_token restart = pool_.Restart.get_token();
  OutputRecordProcessor processor = processor_;
  std::vector<jzdata::Record> records;
  base::Buffer scratch;
  while (!restart.stop_requested() && stream_->PopBatch(records, jzdata::kRecordBatch, restart)) {
    for (jzdata::Record& record : records) {
      if (const Result<Message> message = processor.Prepare(record, scratch)) {
        producer.Send(*message, abandon);
      } else {
        logger::CodedError{message.error(), "kafka/record-preparation-failure",
                           "failed preparing record for kafka"}
            .Log(producerLog_);
      }
    }
  }
  producer.StartDraining();
  if (restart.stop_requested() && !abandon.stop_requested())
    producerLog_.Info("restarting instance");
}

void ProducerPoolManager::Pool::Drain(const std::stop_token& abandon) {
  for (const auto& producer : Producers) producer->AwaitDrained(abandon);
  Producers.clear();
}

}  // namespace marrowgate::kafkaproducer
