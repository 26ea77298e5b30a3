/*
 * Runs the real output on a test rig with standard output captured, and compares the exact text
 * and the number of log entries. Each run builds a new rig, so log counts start from nothing. The
 * rig stays alive after the run so that a test can still query its log.
 */
#include "outputs/stdoutput/stdout.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "testkit/output_rig.h"

namespace marrowgate::stdoutput {
namespace {

using jzdata::RecordType;

// Runs the output with standard output captured, and gives what it wrote.
class Stdout : public testing::Test {
 protected:
  std::string Run(std::string_view format, const auto& send) {
    rig_ = std::make_unique<testkit::OutputRig>();
    auto conf = conf::Defaults<Conf>();
    conf.Enable = true;
    conf.Format = format;
    // Capturing begins before the output starts and ends after it has finished, so the text is
    // complete when it is read.
    testing::internal::CaptureStdout();
    rig_->Start(Build(conf, rig_->Streams, rig_->Log.Logger()));
    send();
    rig_->Finish();
    return testing::internal::GetCapturedStdout();
  }

  void Send(RecordType type, testkit::FieldList fields, testkit::FieldList rev = {}) const {
    rig_->Send(type, fields, rev);
  }
  int Logged(std::string_view text) const { return rig_->Log.Count(text); }

 private:
  std::unique_ptr<testkit::OutputRig> rig_;
};

TEST_F(Stdout, WritesEachAllowedRecordOnALineAndLosesOnlyThoseThatHaveNoJsonForm) {
  const std::string written = Run("json", [&] {
    // For telemetry the second list is merged in and wins: "c" is written as 2, not 1. For the
    // flow below, "flow.packets" from the second list is not written.
    Send(RecordType::Telemetry, {{"a.b", 1}, {"c", 1}}, {{"collector.host.name", "h"}, {"c", 2}});
    Send(RecordType::Flow, {{"flow.bytes", 1}}, {{"flow.packets", 2}});
    // Not among the record types allowed by default, so it leaves neither a line nor an error.
    Send(RecordType::Trace, {{"t", 1}});
    // "flow.src" would have to be both a number and an object.
    Send(RecordType::Flow, {{"flow.src.ip.addr", "192.0.2.1"}, {"flow.src", 1}});
    // JSON has no form for NaN. The record after it shows that the output carries on, and that "<"
    // is escaped.
    Send(RecordType::Metric, {{"m", std::nan("")}});
    Send(RecordType::Metric, {{"m<", 1}});
  });
  EXPECT_EQ(written, R"({"a":{"b":1},"c":2,"collector":{"host":{"name":"h"}}})"
                     "\n"
                     R"({"flow":{"bytes":1}})"
                     "\n"
                     R"({"m\u003c":1})"
                     "\n");
  EXPECT_EQ(Logged("failed to convert record from dot map to nested map"), 1);
  EXPECT_EQ(Logged("stdout/dot-map-to-nest-failure"), 1);
  EXPECT_EQ(Logged("failed to encode record to json"), 1);
  EXPECT_EQ(Logged("stdout/json-encoding-failure"), 1);
}

TEST_F(Stdout, IndentsByFourSpacesUnlessTheFormatIsCompact) {
  const auto one = [&] { Send(RecordType::Log, {{"a.b", 1}, {"c", "x"}}); };
  EXPECT_EQ(Run("json_pretty", one),
            "{\n    \"a\": {\n        \"b\": 1\n    },\n    \"c\": \"x\"\n}\n");
  // An empty format means compact, since only the exact word "json_pretty" turns indenting on.
  EXPECT_EQ(Run("", one), "{\"a\":{\"b\":1},\"c\":\"x\"}\n");
}

}  // namespace
}  // namespace marrowgate::stdoutput
