// Links: search
// What a bulk item costs beyond the JSON encoding of its record.
#include "measure.h"
#include "outputs/search/bulk_item.h"

using namespace marrowgate;

namespace {

// An interface's poll: its counters, and the tags that the output merges with them.
jzdata::Record InterfaceRecord() {
  // Fills 28 fields and 10 tags, 38 together, the count that main reports. The tags go to
  // RevFields, and MergeTags joins them to the fields.
  jzdata::Record record(jzdata::RecordType::Telemetry, base::AppType::Snmp);
  record.Fields.Set("record.collect.timestamp"_field, uint64_t{1'709'812'800'000});
  for (uint64_t i = 0; i < 24; ++i) {
    record.Fields.Set("netif"_field.Child(fmt::format("counter{}", i)), i * 987'654'321);
  }
  for (const char* name : {"in", "out", "total"}) {
    record.Fields.Set("netif.bandwidth.util"_field.Child(name), 12.3456);
  }
  record.RevFields.Set("system.ip.addr"_field, *base::IPAddress::Parse("192.0.2.17"));
  for (int i = 0; i < 9; ++i) {
    record.RevFields.Set("netif"_field.Child(fmt::format("tag{}", i)), "GigabitEthernet0/0/17");
  }
  return record;
}

// Encoding changes a record, so every call gets a fresh copy, made outside the measured time.
template <typename Encode>
double NanosPerRecord(const jzdata::Record& model, Encode encode) {
  constexpr size_t kBatch = 128;
  double best = std::numeric_limits<double>::max();
  base::Buffer body;
  for (int round = 0; round < 2000; ++round) {
    std::vector<jzdata::Record> records;
    for (size_t i = 0; i < kBatch; ++i) records.push_back(model.Clone());
    // The body holds one batch at most, and clearing it comes before the clock starts.
    body.Clear();
    const double start = bench::CpuNanos();
    for (jzdata::Record& record : records) bench::Keep(encode(record, body));
    // The best batch counts, divided by 128. Destroying the records falls outside, as they live
    // until the round ends.
    best = std::min(best, (bench::CpuNanos() - start) / kBatch);
  }
  return best;
}

}  // namespace

int main() {
  const jzdata::Record record = InterfaceRecord();
  // The baseline encodes a record whose tags are merged beforehand, so its figure leaves the
  // merging out, while the bulk items start from the unmerged record and bear that cost.
  jzdata::Record merged = record.Clone();
  merged.MergeTags();
  const double json =
      NanosPerRecord(merged, [encoder = jzdata::JsonEncoder()](auto& each, auto& body) mutable {
        return encoder.AppendFlat(body, each.Fields);
      });
  bench::Report("JSON encoding of 38 fields", json);

  // All variants are held against the same JSON figure. Every call builds a new BulkItemEncoder,
  // so nothing it keeps passes from one variant to the next.
  const auto report = [&](std::string_view what, templates::IndexPeriod period, bool tsds) {
    const double item = NanosPerRecord(
        record, search::BulkItemEncoder({.Period = period}, {.TimestampSource = "collect"}, tsds));
    bench::ReportAtMost(fmt::format("bulk item, {} / JSON encoding", what), item / json, 1.5);
  };
  report("rollover alias", templates::IndexPeriod::Rollover, false);
  report("daily index", templates::IndexPeriod::Daily, false);
  report("time series", templates::IndexPeriod::Rollover, true);
}
