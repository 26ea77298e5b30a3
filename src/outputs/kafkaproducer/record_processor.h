#pragma once

#include <array>
#include <optional>
#include <string>

#include "jzdata/json_encoder.h"
#include "jzdata/record.h"
#include "outputs/kafkaproducer/conf.h"
#include "outputs/kafkaproducer/message.h"
#include "outputs/schemamap/document.h"

namespace marrowgate::kafkaproducer {

/// Gives a record its topic, key and JSON. Each producer's loop has a copy of its own.
class OutputRecordProcessor {
 public:
  OutputRecordProcessor(const Conf& conf, std::string_view collectorVersion);

  /// Changes the record. The message lies in `scratch` and this processor.
  Result<Message> Prepare(jzdata::Record& record, base::Buffer& scratch);

 private:
  std::array<std::string, jzdata::kRecordTypeCount> topics_;
  bool recordTypeTopics_;
  bool flat_;
  std::optional<jzdata::FieldName> partitionKey_;
  std::optional<schemamap::DocumentPreparer> ecs_;
  schemamap::DropList drops_;
  jzdata::JsonEncoder json_;
};

}  // namespace marrowgate::kafkaproducer
