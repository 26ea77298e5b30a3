/*
 * Hands messages to librdkafka and follows each one to its result. Connect builds the client,
 * waits until a broker answers, and only then starts the reader thread, which polls the client
 * from there on. Send merely puts a message in the library's queue; the outcome comes back through
 * callbacks that run inside the reader's poll or flush, and some failures go to resends_ for
 * another try. To finish, call StartDraining and then AwaitDrained.
 */
#include "outputs/kafkaproducer/producer.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "base/thread.h"
#include "outputs/kafkaproducer/client_properties.h"

namespace marrowgate::kafkaproducer {
namespace {

constexpr int kPollMillis = 50;
constexpr std::chrono::milliseconds kFullQueuePause(2);
// Counts the first send too: a message is resent after failures 1, 2 and 3, and given up at the
// fourth, since 4 < 4 is false.
constexpr uintptr_t kMostSends = 4;

KafkaProducer& Owner(void* opaque) { return *static_cast<KafkaProducer*>(opaque); }

// The library reconnects by itself. These causes mean that it did so in vain.
bool IsLostConnection(rd_kafka_resp_err_t cause) {
  return cause == RD_KAFKA_RESP_ERR__TRANSPORT || cause == RD_KAFKA_RESP_ERR__MSG_TIMED_OUT;
}

// The library dials each broker as it adds it, so a dead one can be "1/1 brokers are down" before
// the next is known. If this says no wrongly, the wait for a broker merely runs to its time-out.
bool CoversEveryBroker(std::string_view report, std::string_view brokers) {
  const auto listed = std::ranges::count_if(base::Split(brokers, ','), [](std::string_view broker) {
    return !base::Trim(broker).empty();
  });
  // The slash keeps one listed broker from matching "12/12 brokers are down". A list such as "a,
  // b," has two names that are not blank, so the report must begin with "2/".
  return report.starts_with(fmt::format("{}/", listed));
}

std::string Copy(const void* data, size_t size) {
  return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

}  // namespace

Result<> KafkaProducer::Connect(const std::stop_token& stop) {
  RETURN_IF_ERROR(CreateClient());
  RETURN_IF_ERROR(AwaitBroker(stop));
  // Set before the thread starts, so the reader sees it without a lock. From now on client errors
  // are logged, not kept for Connect's failure text.
  connected_ = true;
  reader_ = base::StartThread("kafka-results", std::bind_front(&KafkaProducer::ReadResults, this));
  return {};
}

Result<> KafkaProducer::CreateClient() {
  ASSIGN_OR_RETURN(const Properties properties, ClientProperties(conf_));
  std::unique_ptr<rd_kafka_conf_t, decltype(&rd_kafka_conf_destroy)> conf(rd_kafka_conf_new(),
                                                                          rd_kafka_conf_destroy);
  char problem[512] = "";
  for (const auto& [name, value] : properties) {
    if (rd_kafka_conf_set(conf.get(), name.c_str(), value.c_str(), problem, sizeof problem) !=
        RD_KAFKA_CONF_OK) {
      return Fail("{}", problem);
    }
  }
  rd_kafka_conf_set_opaque(conf.get(), this);
  // This callback and the error callback run on the thread that polls or flushes, which is why the
  // state they touch needs no lock.
  rd_kafka_conf_set_dr_msg_cb(conf.get(), [](rd_kafka_t*, const rd_kafka_message_t* result,
                                             void* self) { Owner(self).OnResult(*result); });
  rd_kafka_conf_set_error_cb(
      conf.get(), [](rd_kafka_t*, int error, const char* reason, void* self) {
        Owner(self).OnClientError(static_cast<rd_kafka_resp_err_t>(error), reason);
      });
  // This callback is given no opaque pointer, so the producer is fetched from the client handed
  // in; client_ is still unset while rd_kafka_new runs.
  rd_kafka_conf_set_log_cb(conf.get(),
                           [](const rd_kafka_t* client, int, const char*, const char* line) {
                             Owner(rd_kafka_opaque(client)).log_.Debug(line);
                           });
  client_.reset(rd_kafka_new(RD_KAFKA_PRODUCER, conf.get(), problem, sizeof problem));
  if (!client_) return Fail("{}", problem);
  std::ignore = conf.release();  // the client has taken it
  return {};
}

// The library asks for metadata on every new connection, and learns the controller from it.
Result<> KafkaProducer::AwaitBroker(const std::stop_token& stop) {
  const base::Instant deadline = base::Clock::now() + base::Seconds(conf_.Timeout);
  // A pass waits up to 50 ms for a controller id and up to 50 ms in the poll. The poll is needed
  // because it runs the error callback, which sets allBrokersDown_ and lastError_.
  while (!allBrokersDown_ && !stop.stop_requested() && base::Clock::now() < deadline) {
    if (rd_kafka_controllerid(client_.get(), kPollMillis) >= 0) return {};
    rd_kafka_poll(client_.get(), kPollMillis);
  }
  return Fail("kafka: no broker is available: {}", lastError_);
}

void KafkaProducer::OnClientError(rd_kafka_resp_err_t error, std::string_view reason) {
  if (connected_) {
    log_.Warn("kafka client error", {{"reason", reason}});
  } else if (error == RD_KAFKA_RESP_ERR__ALL_BROKERS_DOWN) {
    allBrokersDown_ |= CoversEveryBroker(reason, conf_.Brokers);
  } else {
    lastError_ = reason;
  }
}

void KafkaProducer::Send(const Message& message, const std::stop_token& abandon) {
  while (!TryProduce(message, 0) && base::SleepWithContext(abandon, kFullQueuePause)) {
  }
}

// Returns false if the client's queue is full. The count of failures travels in the message, so
// that it ends with it.
bool KafkaProducer::TryProduce(const Message& message, uintptr_t failures) {
  const auto& [topic, key, value] = message;
  const int64_t limit = conf_.ProducerMaxMessageBytes;  // the library takes none below 1000
  // This error stands if the size check fails: with a limit of 500, a key of 20 bytes and a value
  // of 490 make 510, and the library is not asked. A limit of 0 turns the check off.
  rd_kafka_resp_err_t error = RD_KAFKA_RESP_ERR_MSG_SIZE_TOO_LARGE;
  if (limit == 0 || std::cmp_less_equal(key.size() + value.size(), limit)) {
    // An empty key goes as null, which Kafka treats as no key. The library copies the bytes, so
    // the caller may reuse its buffer at once.
    error = rd_kafka_producev(client_.get(), RD_KAFKA_V_TOPIC(topic),
                              RD_KAFKA_V_KEY(key.empty() ? nullptr : key.data(), key.size()),
                              RD_KAFKA_V_VALUE(const_cast<char*>(value.data()), value.size()),
                              RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
                              RD_KAFKA_V_OPAQUE(reinterpret_cast<void*>(failures)), RD_KAFKA_V_END);
  }
  if (error == RD_KAFKA_RESP_ERR__QUEUE_FULL) return false;
  if (error != RD_KAFKA_RESP_ERR_NO_ERROR) ReportFailure(topic, error);
  return true;
}

void KafkaProducer::AwaitDrained(const std::stop_token& abandon) {
  // Abandoning stops the reader and so ends the join, at once if it was requested earlier. Without
  // StartDraining the reader would run on until such a stop.
  const std::stop_callback giveUp(
      abandon, [stop = reader_.get_stop_source()]() mutable { stop.request_stop(); });
  reader_.join();
}

// It never waits for room to send again, because only reading results makes room.
void KafkaProducer::ReadResults(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    // The flush comes before the look at resends_, because its callbacks may add to them. The
    // thread is done only when both are empty.
    if (!draining_) {
      rd_kafka_poll(client_.get(), kPollMillis);
    } else if (rd_kafka_flush(client_.get(), kPollMillis) == RD_KAFKA_RESP_ERR_NO_ERROR &&
               resends_.empty()) {
      return;
    }
    for (; !resends_.empty(); resends_.pop_front()) {
      const Resend& next = resends_.front();
      // The queue is full, so the entry stays at the front for the next pass, after more polling.
      if (!TryProduce({next.Topic.c_str(), next.Key, next.Value}, next.Failures)) break;
    }
  }
}

void KafkaProducer::OnResult(const rd_kafka_message_t& result) {
  if (result.err == RD_KAFKA_RESP_ERR_NO_ERROR) {
    counters_.Sent.Inc();
    log_.Debug("successfully sent message",
               {{"partition", result.partition}, {"offset", result.offset}});
    return;
  }
  const char* topic = rd_kafka_topic_name(result.rkt);
  ReportFailure(topic, result.err);
  const uintptr_t failures = reinterpret_cast<uintptr_t>(result._private) + 1;
  if (IsLostConnection(result.err)) {
    connectionLost_.request_stop();
  } else if (result.err == RD_KAFKA_RESP_ERR_UNKNOWN && failures < kMostSends) {
    resends_.push_back(
        {topic, Copy(result.key, result.key_len), Copy(result.payload, result.len), failures});
  }
}

void KafkaProducer::ReportFailure(std::string_view topic, rd_kafka_resp_err_t cause) {
  // Counts failed attempts, not lost messages: two failures and then a success make Errored 2 and
  // Sent 1.
  counters_.Errored.Inc();
  const Error reason(fmt::format("kafka: Failed to produce message to topic {}: {}", topic,
                                 rd_kafka_err2str(cause)));
  logger::CodedError{reason, "kafka/send-message-failure", "failed sending message"}.Log(log_);
}

}  // namespace marrowgate::kafkaproducer
