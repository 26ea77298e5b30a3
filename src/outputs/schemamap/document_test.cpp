/*
 * Tests how a record's time is chosen and what a full document looks like. The time stamp tests
 * set the precision to seconds, so a unit of one millisecond shows that the collection time or the
 * clock was used. The ECS test compares the whole JSON of one record.
 */
#include "outputs/schemamap/document.h"

#include <cmath>

#include <gmock/gmock.h>

#include "jzdata/json_encoder.h"
#include "testkit/output_rig.h"
#include "testkit/results.h"

namespace marrowgate::schemamap {
namespace {

using namespace std::chrono_literals;
using jzdata::RecordFields;
using jzdata::Value;

RecordFields Fields(testkit::FieldList list) {
  return testkit::MakeRecord(jzdata::RecordType::Flow, list).Fields;
}

Timestamp Extract(std::string_view source, RecordFields& fields) {
  return DocumentPreparer({.TimestampPrecision = "sec", .TimestampSource = source})
      .ExtractTimestampFromRecord(fields);
}

TEST(Timestamp, FallsBackFromSourceToSourceWithTheUnitOfEach) {
  RecordFields fields = Fields({{"flow.start.timestamp", 1U},
                                {"flow.export.timestamp", 2U},
                                {"flow.collect.timestamp", 3U},
                                {"record.collect.timestamp", 4.9}});
  EXPECT_EQ(Extract("start", fields), (Timestamp{1, 1s}));
  // There is no flow.end.timestamp, so the export time, 2, is next in line.
  EXPECT_EQ(Extract("end", fields), (Timestamp{2, 1s}));
  EXPECT_EQ(Extract("collect", fields), (Timestamp{3, 1s}));
  fields.Erase("flow.export.timestamp"_field);
  EXPECT_EQ(Extract("export", fields), (Timestamp{3, 1s}));
  fields.Erase("flow.collect.timestamp"_field);
  // The start time is still there, but "end" does not look at it. With the other flow stamps gone,
  // 4.9 is cut to 4 and counted in milliseconds.
  EXPECT_EQ(Extract("end", fields), (Timestamp{4, 1ms}));
}

TEST(Timestamp, IsNowWhereTheRecordHasNoneThatFits) {
  // One is below zero, one is above 2^64 (about 1.8e19), one fails every comparison with a number,
  // and one is no number.
  for (const Value& unusable : {Value(-1.0), Value(1e30), Value(std::nan("")), Value("text")}) {
    RecordFields fields = Fields({{"record.collect.timestamp", unusable}});
    const uint64_t before = base::UnixMillis(base::Now());
    const Timestamp now = Extract("collect", fields);
    // The clock is read on both sides of the call, so the result can be checked without a fixed
    // time.
    EXPECT_GE(now.Ticks, before);
    EXPECT_LE(now.Ticks, uint64_t(base::UnixMillis(base::Now())));
    EXPECT_EQ(now.Unit, 1ms);
    EXPECT_EQ(*fields.Find("record.collect.timestamp"_field), Value(now.Ticks));
  }
}

TEST(Ecs, RenamesInOrderThenDropsThenStamps) {
  RecordFields fields = Fields({{"flow.duration", 1500U},
                                {"l4.proto.name", "TCP"},
                                {"app.name", Value::TextList({"ÄB", "C"})},
                                {"flow.in.bytes", 2U},
                                {"flow.src.bytes", 1U},
                                {"system.ip.addr", "system"},
                                {"flow.export.ip.addr", "exporter"},
                                {"flow.src.ip.addr", "kept"},
                                {"flow.dst.ip.addr", "dropped"},
                                {"flow.server.user.group.name", "g"},
                                {"event.kind", "replaced"}});
  // Drops go by the mapped names: flow.src.ip.addr matches nothing by then, so source.ip stays,
  // while destination.ip goes. @timestamp is listed too, yet it appears, because it is set
  // afterwards to the 7 passed in.
  DocumentPreparer({true, "ms", "collect", "flow.src.ip.addr,destination.ip,@timestamp", "1.2"})
      .PreprocessRecordForES(fields, {7, 1ms});
  base::Buffer json;
  testkit::Must(jzdata::JsonEncoder().AppendFlat(json, fields));
  // A duration of 1500 at ms precision comes out as 1500000000 nanoseconds. Where two inputs
  // compete for one name, flow.in.bytes wins over flow.src.bytes and the system's address over the
  // exporter's.
  EXPECT_EQ(json.View(),
            R"({"@timestamp":7,"agent.type":"marrowgate-tarnwick-collector","agent.version":"1.2",)"
            R"("ecs.version":"8.0.0","event.category":"network","event.duration":1500000000,)"
            R"("event.kind":"event","event.module":"flow","event.outcome":"unknown",)"
            R"("event.type":"connection","host.ip":"system","network.application":["äb","c"],)"
            R"("network.transport":"tcp","server.user.group.name":"g","source.bytes":2,)"
            R"("source.ip":"kept"})");
}

}  // namespace
}  // namespace marrowgate::schemamap
