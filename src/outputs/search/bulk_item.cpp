/*
 * Writes a record as an action line followed by its document. The time and the routing key are
 * taken while the fields still have their own names; only then does the preparer reshape them for
 * output. For ordinary indices, the action line is cached per record type.
 */
#include "outputs/search/bulk_item.h"

#include "base/json_text.h"
#include "base/time_text.h"
#include "outputs/search/routing_key.h"

namespace marrowgate::search {

Result<> BulkItemEncoder::operator()(jzdata::Record& record, base::Buffer& body) {
  // The tags, "@timestamp" and the routing key join the fields: room for all of them now saves
  // moving every field again.
  record.Fields.Reserve(record.Fields.Size() + record.RevFields.Size() + 2);
  record.MergeTags();
  const schemamap::Timestamp time = preparer_.ExtractTimestampFromRecord(record.Fields);
  if (tsds_) {
    body.Append("{\"create\":{ }}\n");
    // Has to run before `PreprocessRecordForES`, which may rename or drop fields the key is built
    // from.
    record.Fields.Set("tsds.routing_path.key"_field, BuildRoutingPathKey(record.Fields));
  } else {
    body.Append(IndexAction(record, time));
  }
  preparer_.PreprocessRecordForES(record.Fields, time);
  RETURN_IF_ERROR(json_.AppendFlat(body, record.Fields), "error while marshalling json");
  return {};
}

std::string_view BulkItemEncoder::IndexAction(const jzdata::Record& record,
                                              schemamap::Timestamp time) {
  constexpr uint64_t kSecondsPerDay = 86'400;
  // Rollover names carry no date, so the day stays 0 and time never renews the line.
  const uint64_t seconds =
      naming_.Period == templates::IndexPeriod::Rollover
          ? 0
          : base::TimeTicksConv(time.Ticks, time.Unit, std::chrono::seconds(1));
  const uint64_t day = seconds / kSecondsPerDay;
  Action& action = actions_[static_cast<size_t>(record.Type)];
  // Second 1700000000 falls on day 19675, and the line then serves until 1700006400.
  if (action.Line.empty() || action.Day != day || action.App != record.App) {
    const std::string baseName = BuildBaseIndexName(naming_, record.Type, record.App);
    base::Buffer index;
    base::AppendJsonString(index, AppendIndexPeriod(baseName, naming_.Period, seconds));
    action = {record.App, day, fmt::format("{{\"index\":{{\"_index\":{}}}}}\n", index.View())};
  }
  return action.Line;
}

}  // namespace marrowgate::search
