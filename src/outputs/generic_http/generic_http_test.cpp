/*
 * Drives the output from its settings to the requests that a stub receives, once with plain names
 * and a good receiver, and once under ECS with a receiver that fails each request. Tests change
 * conf_ first and then call Start, because Build copies the settings. Finish comes before the
 * checks, so that the last body has been flushed.
 */
#include "outputs/generic_http/generic_http.h"

#include <cmath>

#include <gmock/gmock.h>

#include "testkit/certificates.h"
#include "testkit/http_stub.h"
#include "testkit/output_rig.h"

namespace marrowgate::generic_http {
namespace {

using jzdata::RecordType;

// Inheriting from the rig lets test bodies call Send and Finish directly.
class GenericHttp : public testing::Test, protected testkit::OutputRig {
 protected:
  void Start(const testkit::HttpStub& stub) {
    conf_.Enable = true;
    conf_.Addresses = stub.Address();
    conf_.BatchPoolSize = 1;
    conf_.BatchDeadline = 600000;
    // The Start above hides the rig's function of the same name, hence the qualified call.
    OutputRig::Start(Build("default", conf_, Streams, "1.2", Metrics, Log.Logger()));
  }

  Conf conf_ = conf::Defaults<Conf>();
};

TEST_F(GenericHttp, PostsStampedLinesWithTheTagsOfTelemetry) {
  testkit::HttpStub stub;
  conf_.Username = "u";
  conf_.Password = "p";
  conf_.TimestampPrecision = "sec";
  // The blank makes the second entry " a", which matches no field, so a stays in the first line.
  conf_.DropFields = "record.collect.timestamp, a";
  Start(stub);
  Send(RecordType::Telemetry, {{"record.collect.timestamp", 1709812800000U}, {"a", 1}},
       {{"system.ip.addr", *base::IPAddress::Parse("192.0.2.1")}, {"a", 2}});
  // JSON has no NaN, so encoding fails, and the separator already written for this record must go
  // too.
  Send(RecordType::Metric, {{"a", std::nan("")}});
  Send(RecordType::Trace, {{"a", 3}});
  // The tag a is missing from the expected line because this type does not merge its tags.
  Send(RecordType::FlowOption, {{"flow.collect.timestamp", 5U}}, {{"a", 4}});
  Finish();

  ASSERT_EQ(stub.Requests().size(), 1u);
  const testkit::HttpRequest request = stub.Requests()[0];
  EXPECT_EQ(request.Method + " " + request.Target, "POST /");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");
  EXPECT_EQ(request.Header("Authorization"), "Basic dTpw");
  EXPECT_EQ(request.Body,
            R"({"@timestamp":1709812800000,"a":2,"record.type":"telemetry",)"
            R"("system.ip.addr":"192.0.2.1"})"
            "\n"
            R"({"@timestamp":5,"flow.collect.timestamp":5,"record.type":"flow_option"})");
  EXPECT_EQ(Log.Count("error while preprocessing record: error while marshaling to json - "), 1);
  EXPECT_GT(Log.Count("generic-http_output[default]"), 0);
}

TEST_F(GenericHttp, DropsByBothNamesUnderEcsAndTriesFourTimes) {
  testkit::HttpStub stub([](const auto&) { return testkit::HttpReply{500}; }, {.Tls = true});
  conf_.TLSEnable = conf_.ECSEnable = true;
  conf_.TLSCACertFilepath = testkit::TestCertificates().CA;
  // One name of each kind: flow.bytes goes before the renaming, network.packets exists only after
  // it, and record.type is set in between.
  conf_.DropFields = "flow.bytes,network.packets,record.type";
  Start(stub);
  Send(RecordType::Flow, {{"flow.bytes", 1}, {"flow.packets", 2}, {"l4.proto.id", 6}});
  Finish();

  // The first attempt and three retries, all with the same body.
  ASSERT_EQ(stub.Requests().size(), 4u);
  EXPECT_EQ(stub.Requests()[3].Header("Authorization"), "(absent)");
  // Keys come out sorted, so a surviving network.bytes, network.packets or record.type would break
  // this run of neighbours.
  EXPECT_THAT(
      stub.Requests()[3].Body,
      testing::ContainsRegex(R"("agent.version":"1.2".*"connection",)"
                             R"("network.iana_number":6,"record.collect.timestamp":[0-9]+\}$)"));
}

}  // namespace
}  // namespace marrowgate::generic_http
