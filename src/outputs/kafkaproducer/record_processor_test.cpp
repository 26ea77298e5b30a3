/*
 * Checks OutputRecordProcessor through one string per record that shows topic, key and JSON
 * together. One test runs a table of topic settings; the other follows a single record through
 * tags, key, ECS mapping and drops.
 */
#include "outputs/kafkaproducer/record_processor.h"

#include <gmock/gmock.h>

#include "testkit/output_rig.h"
#include "testkit/results.h"

namespace marrowgate::kafkaproducer {
namespace {

using jzdata::RecordType;

std::string Prepared(const Conf& conf, jzdata::Record record) {
  OutputRecordProcessor processor(conf, "1.2");
  base::Buffer scratch;
  // The message only points into scratch and the processor, so it must be formatted before they
  // go.
  const Message message = testkit::Must(processor.Prepare(record, scratch));
  return fmt::format("{} [{}] {}", message.Topic, message.Key, message.Value);
}

// In the third case the blank before flow keeps it from being recognised, so the record gets the
// shared topic t-2. An empty list stands for the built-in one, which has as_path_hop but not
// metric; hence t-2 again in the last case.
TEST(RecordProcessor, TheTypeListChoosesTopicsAndNeverFilters) {
  const struct {
    bool PerType;
    const char* Types;
    const char* Version;
    RecordType Type;
    const char* Expected;
  } cases[] = {
      {false, "flow", "", RecordType::IfaHop, R"(t [] {"record.type":"path"})"},
      {true, "telemetry", "2", RecordType::Telemetry, "marrowgate-telemetry-norix-2 [] {}"},
      {true, "telemetry, flow", "2", RecordType::Flow, "t-2 [] {}"},
      {true, "", "", RecordType::AsPathHop, "marrowgate-path-norix- [] {}"},
      {true, "", "2", RecordType::Metric, "t-2 [] {}"},
  };
  for (const auto& c : cases) {
    Conf conf = conf::Defaults<Conf>();
    conf.Topic = "t";
    conf.RecordTypeTopicsEnable = c.PerType;
    conf.AllowedRecordTypes = c.Types;
    conf.TopicVersion = c.Version;
    EXPECT_EQ(Prepared(conf, jzdata::Record(c.Type)), c.Expected);
  }
}

TEST(RecordProcessor, TakesTheKeyAfterTheTagsAndBeforeEcsAndDrops) {
  Conf conf = conf::Defaults<Conf>();
  conf.ECSEnable = true;
  conf.PartitionKey = "system.host.name";
  // The ECS step sets @timestamp and the drops come after it, so the expected JSON can begin with
  // agent.type.
  conf.DropFields = "host.name,@timestamp";
  const std::string prepared =
      Prepared(conf, testkit::MakeRecord(RecordType::Telemetry, {{"flow.bytes", 1}},
                                         {{"system.host.name", "<sw>"}}));
  EXPECT_THAT(prepared, testing::StartsWith(R"(marrowgate-flow-norix-1.0 [<sw>] {"agent.type")"));
  EXPECT_THAT(prepared, testing::HasSubstr(R"("event.type":"connection","network.bytes":1,)"));
}

}  // namespace
}  // namespace marrowgate::kafkaproducer
