/*
 * Finds a record's time and prepares its fields for output. The constructor settles the order in
 * which flow time stamps are tried; extraction walks that list, then turns to the record's own
 * collection time, then to the clock. The two Preprocess methods share the ECS mapping but differ
 * in who supplies the time stamp and whether fields are dropped.
 */
#include "outputs/schemamap/document.h"

#include "base/time_text.h"

namespace marrowgate::schemamap {
namespace {

constexpr std::chrono::milliseconds kMillisecond(1);

std::optional<uint64_t> CollectMillis(const jzdata::Value& value) {
  const auto number = value.AsFloat64();
  // The range is checked first, because casting a double outside it is undefined; NaN fails the
  // check too. The fraction is cut off, so 4.9 becomes 4.
  if (number && *number >= 0 && *number < 0x1p64) return static_cast<uint64_t>(*number);
  return value.AsUint();
}

}  // namespace

base::Duration PrecisionUnit(std::string_view precision) {
  return base::ParseTimeUnit(precision).value_or(kMillisecond);
}

DocumentPreparer::DocumentPreparer(const DocumentOptions& options)
    : precision_(PrecisionUnit(options.TimestampPrecision)), drops_(options.DropFields) {
  const std::string_view source = options.TimestampSource;
  flowSources_.push_back(jzdata::FieldName::Intern(fmt::format("flow.{}.timestamp", source)));
  // "start" gives start, export, collect; "export" gives export, collect; "collect" stands alone,
  // so that it is not listed twice.
  if (source == "start" || source == "end") flowSources_.push_back("flow.export.timestamp"_field);
  if (source != "collect") flowSources_.push_back("flow.collect.timestamp"_field);
  if (options.ECSEnable) ecs_.emplace(precision_, options.CollectorVersion);
}

Timestamp DocumentPreparer::ExtractTimestampFromRecord(jzdata::RecordFields& fields) const {
  for (const jzdata::FieldName name : flowSources_) {
    const jzdata::Value* value = fields.Find(name);
    // A value that is not an unsigned number is passed over like a missing one.
    if (value && value->AsUint()) return {*value->AsUint(), precision_};
  }
  if (const jzdata::Value* value = fields.Find("record.collect.timestamp"_field)) {
    if (const auto millis = CollectMillis(*value)) return {*millis, kMillisecond};
  }
  const auto now = static_cast<uint64_t>(base::UnixMillis(base::Now()));
  fields.Set("record.collect.timestamp"_field, now);
  return {now, kMillisecond};
}

void DocumentPreparer::PreprocessRecordForES(jzdata::RecordFields& fields,
                                             Timestamp timestamp) const {
  if (ecs_) ecs_->Apply(fields);
  drops_.Apply(fields);
  // Set last, so a drop list that names @timestamp cannot remove it.
  fields.Set("@timestamp"_field, timestamp.Ticks);
}

void DocumentPreparer::PreprocessECSRecordForKafka(jzdata::RecordFields& fields) const {
  const Timestamp timestamp = ExtractTimestampFromRecord(fields);
  if (ecs_) ecs_->Apply(fields);
  fields.Set("@timestamp"_field, timestamp.Ticks);
}

}  // namespace marrowgate::schemamap
