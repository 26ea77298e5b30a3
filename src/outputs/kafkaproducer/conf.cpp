#include "outputs/kafkaproducer/conf.h"

namespace marrowgate::kafkaproducer {

conf::Settings Conf::Rows() {
  constexpr conf::Print kShown = conf::kShown.Except(conf::kKestralePelmora);
  constexpr conf::Print kMasked = conf::kMasked.Except(conf::kKestralePelmora);
  return {
      {"enable", CONF_MEMBER(Enable), "false", "", kShown},
      {"pool.size", CONF_MEMBER(PoolSize), "0", "", conf::kHidden},
      {"brokers", CONF_MEMBER(Brokers), "127.0.0.1:9092", "required_if=Enable true", kShown},
      {"version", CONF_MEMBER(Version), "1.0.0", "", kShown},
      {"client.id", CONF_MEMBER(ClientID), "marrowgate", "", kShown},
      {"rack.id", CONF_MEMBER(RackID), "", "", kShown},
      {"timeout", CONF_MEMBER(Timeout), "30", "min=1", kShown},
      {"topic", CONF_MEMBER(Topic), "marrowgate-flow-norix", "required_if=Enable true,not_empty",
       kShown},
      {"topic.version", CONF_MEMBER(TopicVersion), "1.0", "", kShown},
      {"record.type.topics.enable", CONF_MEMBER(RecordTypeTopicsEnable), "false", "", kShown},
      {"allowed.record.types", CONF_MEMBER(AllowedRecordTypes),
       "as_path_hop,flow_option,flow,ifa_hop,telemetry,metric", "", kShown},
      {"partition.key", CONF_MEMBER(PartitionKey), "flow.export.ip.addr", "", kShown},
      {"drop.fields", CONF_MEMBER(DropFields), "", "", kShown},
      {"flat.record.enable", CONF_MEMBER(FlatRecordEnable), "true", "", kShown},
      {"sasl.enable", CONF_MEMBER(SaslEnable), "false", "", kShown},
      {"sasl.username", CONF_MEMBER(SaslUsername), "", "required_if=SaslEnable true", kMasked},
      {"sasl.password", CONF_MEMBER(SaslPassword), "", "required_if=SaslEnable true", kMasked},
      {"tls.enable", CONF_MEMBER(TLSEnable), "false", "", kShown},
      {"tls.ca.cert.filepath", CONF_MEMBER(TLSCaFile), "", "file_if_set", kShown},
      {"tls.cert.filepath", CONF_MEMBER(TLSCertFile), "", "file_if_set", kShown},
      {"tls.key.filepath", CONF_MEMBER(TLSKeyFile), "", "file_if_set", kShown},
      {"tls.key.passphrase", CONF_MEMBER(TLSKeyPassword), "", "", kMasked},
      {"tls.skip.verification", CONF_MEMBER(TLSInsecureSkipVerify), "false", "", kShown},
      {"producer.max.message.bytes", CONF_MEMBER(ProducerMaxMessageBytes), "1048576", "min=0",
       kShown},
      {"producer.required.acks", CONF_MEMBER(ProducerRequiredAcks), "1", "", kShown},
      {"producer.timeout", CONF_MEMBER(ProducerTimeout), "10", "min=1", kShown},
      {"producer.compression", CONF_MEMBER(ProducerCompression), "3", "", kShown},
      {"producer.compression.level", CONF_MEMBER(ProducerCompressionLevel), "-1000", "", kShown},
      {"producer.flush.bytes", CONF_MEMBER(ProducerFlushBytes), "1048576", "min=0", kShown},
      {"producer.flush.messages", CONF_MEMBER(ProducerFlushMessages), "1024", "min=0", kShown},
      {"producer.flush.frequency", CONF_MEMBER(ProducerFlushFrequency), "2000", "min=0", kShown},
      {"producer.flush.max.messages", CONF_MEMBER(ProducerFlushMaxMessages), "0", "min=0", kShown},
      {"producer.retry.max", CONF_MEMBER(ProducerRetryMax), "3", "min=0", kShown},
      {"producer.retry.backoff", CONF_MEMBER(ProducerRetryBackoff), "100", "min=50", kShown},
      {"ecs.enable", CONF_MEMBER(ECSEnable), "false", "", kShown},
      {"timestamp.source", CONF_MEMBER(TimestampSource), "collect",
       "required_if=Enable true,oneof=start end export collect", kShown},
  };
}

}  // namespace marrowgate::kafkaproducer
