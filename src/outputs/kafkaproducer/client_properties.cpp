#include "outputs/kafkaproducer/client_properties.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "outputs/kafkaproducer/tls.h"

namespace marrowgate::kafkaproducer {
namespace {

constexpr std::array kCodecs = {"none", "gzip", "snappy", "lz4", "zstd"};
constexpr int64_t kMostBytes = 1'000'000'000;
constexpr int64_t kMostMessages = 1'000'000;
constexpr int64_t kQueueKibibytes = 64 << 10;
constexpr int64_t kDeliveryMillis = 300'000;

std::string Within(__int128 number, int64_t least, int64_t most) {
  return std::to_string(static_cast<int64_t>(std::clamp<__int128>(number, least, most)));
}

// In the settings 0 means that there is no limit.
int64_t Limit(int64_t setting, int64_t most) {
  return setting > 0 ? std::min(setting, most) : most;
}

std::string TrimmedBrokers(std::string_view list) {
  std::vector<std::string_view> brokers = base::Split(list, ',');
  std::ranges::transform(brokers, brokers.begin(), base::Trim);
  return base::Join(brokers, ",");
}

}  // namespace

Result<Properties> ClientProperties(const Conf& conf) {
  if (conf.ProducerCompression < 0 || conf.ProducerCompression >= std::ssize(kCodecs)) {
    return Fail("unknown compression codec {}", conf.ProducerCompression);
  }
  const __int128 second = 1000;
  const int64_t linger = std::min<int64_t>(conf.ProducerFlushFrequency, 900'000);
  const int64_t batchMessages = std::min(Limit(conf.ProducerFlushMessages, kMostMessages),
                                         Limit(conf.ProducerFlushMaxMessages, kMostMessages));
  Properties properties = {
      {"bootstrap.servers", TrimmedBrokers(conf.Brokers)},
      {"client.id", conf.ClientID},
      {"client.rack", conf.RackID},
      {"enable.sparse.connections", "false"},  // connect now, not at the first message
      {"socket.timeout.ms", Within(conf.Timeout * second, 10, 300'000)},
      {"socket.connection.setup.timeout.ms", Within(conf.Timeout * second, 1000, INT32_MAX)},
      {"message.max.bytes",
       Within(Limit(conf.ProducerMaxMessageBytes, kMostBytes), 1000, kMostBytes)},
      {"request.required.acks", std::to_string(conf.ProducerRequiredAcks)},
      {"request.timeout.ms", Within(conf.ProducerTimeout * second, 1, 900'000)},
      {"compression.codec", kCodecs[conf.ProducerCompression]},
      {"compression.level", Within(conf.ProducerCompressionLevel, -1, 12)},  // -1 is the default
      {"batch.size", std::to_string(Limit(conf.ProducerFlushBytes, kMostBytes))},
      {"batch.num.messages", std::to_string(batchMessages)},
      {"linger.ms", std::to_string(linger)},
      {"message.timeout.ms", std::to_string(linger + kDeliveryMillis)},
      {"message.send.max.retries", Within(conf.ProducerRetryMax, 0, INT32_MAX)},
      {"retry.backoff.ms", Within(conf.ProducerRetryBackoff, 1, 300'000)},
      {"queue.buffering.max.kbytes",
       Within(conf.ProducerMaxMessageBytes / 512, kQueueKibibytes, INT32_MAX)},
      {"security.protocol",
       fmt::format("{}{}", conf.SaslEnable ? "sasl_" : "", conf.TLSEnable ? "ssl" : "plaintext")},
  };
  if (conf.SaslEnable) {
    properties.insert({{"sasl.mechanisms", "PLAIN"},
                       {"sasl.username", conf.SaslUsername},
                       {"sasl.password", conf.SaslPassword}});
  }
  if (conf.TLSEnable) {
    ASSIGN_OR_RETURN(Properties tls, TlsProperties(conf));
    properties.merge(tls);
  }
  return properties;
}

}  // namespace marrowgate::kafkaproducer
