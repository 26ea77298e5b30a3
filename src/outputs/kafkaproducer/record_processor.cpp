/*
 * Turns a record into a Kafka message. The constructor works out once what depends on the
 * settings: a topic for each record type, the key's field, the ECS mapping and the drop list.
 * Prepare then merges the tags, takes the key, maps, drops and encodes, writing key and JSON one
 * after the other into a buffer that the caller lends.
 */
#include "outputs/kafkaproducer/record_processor.h"

#include "base/text.h"

namespace marrowgate::kafkaproducer {
namespace {

constexpr std::string_view kTypesOfAnEmptyList = "as_path_hop,flow_option,flow,ifa_hop,telemetry";

std::array<std::string, jzdata::kRecordTypeCount> TopicsByType(const Conf& conf) {
  std::array<std::string, jzdata::kRecordTypeCount> topics;
  topics.fill(conf.VersionedTopic());
  if (!conf.RecordTypeTopicsEnable) return topics;
  const std::string_view list = conf.AllowedRecordTypes;
  for (const std::string_view name : base::Split(list.empty() ? kTypesOfAnEmptyList : list, ',')) {
    // A name that does not parse is passed over, and a type left off the list keeps the shared
    // topic, so its records still have somewhere to go.
    if (const auto type = jzdata::ParseRecordType(name)) {
      topics[static_cast<size_t>(*type)] =
          fmt::format("marrowgate-{}-norix-{}", DataStoreLabel(*type), conf.TopicVersion);
    }
  }
  return topics;
}

// A text as it is, and anything else as in JSON, less the quotes.
std::string KeyText(const jzdata::Value* value) {
  if (!value || value->IsNull()) return {};
  if (const auto text = value->AsText()) return std::string(*text);
  if (const auto address = value->AsAddress()) return address->String();
  base::Buffer json;
  if (!jzdata::AppendJson(json, *value)) return {};
  const std::string_view text = json.View();
  // With its quotes, "ab" has 4 characters; taking 2 from position 1 leaves ab.
  return std::string(text.starts_with('"') ? text.substr(1, text.size() - 2) : text);
}

}  // namespace

OutputRecordProcessor::OutputRecordProcessor(const Conf& conf, std::string_view collectorVersion)
    : topics_(TopicsByType(conf)),
      recordTypeTopics_(conf.RecordTypeTopicsEnable),
      flat_(conf.FlatRecordEnable),
      drops_(conf.DropFields) {
  if (!conf.PartitionKey.empty()) partitionKey_ = jzdata::FieldName::Intern(conf.PartitionKey);
  if (conf.ECSEnable) {
    ecs_.emplace(schemamap::DocumentOptions{.ECSEnable = true,
                                            .TimestampPrecision = conf.TimestampPrecision,
                                            .TimestampSource = conf.TimestampSource,
                                            .CollectorVersion = collectorVersion});
  }
}

Result<Message> OutputRecordProcessor::Prepare(jzdata::Record& record, base::Buffer& scratch) {
  jzdata::RecordFields& fields = record.Fields;
  record.MergeTags();
  if (!recordTypeTopics_) {
    fields.Set("record.type"_field, jzdata::Value::Static(DataStoreLabel(record.Type)));
  }
  scratch.Clear();
  // Read before the mapping and the drops, which could take the field away. A missing or null
  // field gives an empty key.
  if (partitionKey_) scratch.Append(KeyText(fields.Find(*partitionKey_)));
  const size_t keySize = scratch.Size();
  if (ecs_) ecs_->PreprocessECSRecordForKafka(fields);
  drops_.Apply(fields);
  RETURN_IF_ERROR(flat_ ? json_.AppendFlat(scratch, fields) : json_.AppendNested(scratch, fields));
  // The views are taken only now, since appending may move the buffer. With key ab and value {} it
  // holds ab{} and keySize is 2.
  return Message{.Topic = topics_[static_cast<size_t>(record.Type)].c_str(),
                 .Key = scratch.View().substr(0, keySize),
                 .Value = scratch.View().substr(keySize)};
}

}  // namespace marrowgate::kafkaproducer
