#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "outputs/schemamap/drop_list.h"
#include "outputs/schemamap/ecs.h"

namespace marrowgate::schemamap {

/// The unit that a validated precision setting names; milliseconds if it is not set.
base::Duration PrecisionUnit(std::string_view precision);

/// A record's time since 1970. Flow time stamps are in the processor's precision, but
/// "record.collect.timestamp" is always in milliseconds.
struct Timestamp {
  bool operator==(const Timestamp&) const = default;

  uint64_t Ticks;
  base::Duration Unit;
};

struct DocumentOptions {
  bool ECSEnable = false;
  std::string_view TimestampPrecision;
  std::string_view TimestampSource;  ///< "start", "end", "export" or "collect"
  std::string_view DropFields;
  std::string_view CollectorVersion;
};

/// Makes a record's fields into a document with an "@timestamp".
class DocumentPreparer {
 public:
  explicit DocumentPreparer(const DocumentOptions& options);

  /// From the chosen source, or else the export time (for "start" and "end"), or else the time of
  /// collection. A record with none is given the present time as "record.collect.timestamp".
  Timestamp ExtractTimestampFromRecord(jzdata::RecordFields& fields) const;

  /// Maps to ECS if that is on, then drops fields, then sets "@timestamp". Take the time stamp
  /// before anything renames or drops its field.
  void PreprocessRecordForES(jzdata::RecordFields& fields, Timestamp timestamp) const;

  /// The same without the drop list, and with the time stamp taken here.
  void PreprocessECSRecordForKafka(jzdata::RecordFields& fields) const;

  const DropList& Drops() const { return drops_; }

 private:
  base::Duration precision_;
  std::vector<jzdata::FieldName> flowSources_;  // in order of preference
  std::optional<EcsMapping> ecs_;
  DropList drops_;
};

}  // namespace marrowgate::schemamap
