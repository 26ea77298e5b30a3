#pragma once

#include <cstdint>
#include <string>

#include "conf/setting.h"

namespace marrowgate::kafkaproducer {

/// The section "output.kafka".
struct Conf {
  conf::Settings Rows();

  /// `Topic` with its version.
  std::string VersionedTopic() const {
    return TopicVersion.empty() ? Topic : Topic + "-" + TopicVersion;
  }

  bool Enable = false;
  int64_t PoolSize = 0;  ///< 0 means 2
  std::string Brokers;
  std::string Version;  ///< only printed: the client negotiates its own
  std::string ClientID;
  std::string RackID;
  int64_t Timeout = 0;  ///< seconds
  std::string Topic;
  std::string TopicVersion;
  bool RecordTypeTopicsEnable = false;
  std::string AllowedRecordTypes;  ///< those with a topic of their own; it never filters
  std::string PartitionKey;
  std::string DropFields;
  bool FlatRecordEnable = false;
  bool SaslEnable = false;
  std::string SaslUsername;
  std::string SaslPassword;
  bool TLSEnable = false;
  std::string TLSCaFile;
  std::string TLSCertFile;
  std::string TLSKeyFile;
  std::string TLSKeyPassword;
  bool TLSInsecureSkipVerify = false;
  int64_t ProducerMaxMessageBytes = 0;
  int64_t ProducerRequiredAcks = 0;
  int64_t ProducerTimeout = 0;  ///< seconds
  int64_t ProducerCompression = 0;
  int64_t ProducerCompressionLevel = 0;
  int64_t ProducerFlushBytes = 0;
  int64_t ProducerFlushMessages = 0;
  int64_t ProducerFlushFrequency = 0;  ///< milliseconds
  int64_t ProducerFlushMaxMessages = 0;
  int64_t ProducerRetryMax = 0;
  int64_t ProducerRetryBackoff = 0;  ///< milliseconds
  bool ECSEnable = false;
  std::string TimestampSource;
  std::string TimestampPrecision;  ///< no setting: the processor's
};

}  // namespace marrowgate::kafkaproducer
