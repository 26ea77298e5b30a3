/*
 * Tests the output from a sent record to the posted body against two stub collectors, and the
 * field mapping alone through a helper that returns the mapped fields as JSON. One stub gives the
 * wrong answer to the probe, so that events may go only to the other. The expected JSON lists
 * fields by name, whatever order the rules set them in.
 */
#include "outputs/splunk/splunk.h"

#include <gmock/gmock.h>

#include "jzdata/json_encoder.h"
#include "outputs/splunk/cim.h"
#include "testkit/certificates.h"
#include "testkit/http_stub.h"
#include "testkit/output_rig.h"
#include "testkit/results.h"

namespace marrowgate::splunk {
namespace {

using jzdata::RecordType;
using jzdata::Value;
using testkit::HttpReply;

TEST(Splunk, SendsEventsOnlyWhereTheProbeFindsNoData) {
  testkit::HttpStub wrong(
      [](const auto&) {
        // Answers the probe with success as well, which the health check must reject.
        return HttpReply{200, R"({"text":"Success","code":0})"};
      },
      {.Tls = true});
  testkit::HttpStub right(
      [](const testkit::HttpRequest& request) {
        // An empty body marks the probe; a request with events gets the default reply.
        return request.Body.empty() ? HttpReply{400, R"({"text":"No data","code":5})"}
                                    : HttpReply{};
      },
      {.Tls = true});
  testkit::OutputRig rig;
  Conf conf = conf::Defaults<Conf>();
  conf.Enable = conf.CIMEnable = true;
  conf.Addresses = wrong.Address() + ", " + right.Address();
  conf.HECToken = "abc";
  conf.TLSCACertFilepath = testkit::TestCertificates().CA;
  // "bytes" is the name after the mapping, so this shows that dropping follows renaming.
  // "record.type" is listed to show that it survives.
  conf.DropFields = "bytes,record.type";
  conf.TimestampPrecision = "ds";
  rig.Start(Build("default", conf, rig.Streams, rig.Metrics, rig.Log.Logger()));
  // Waits until the wrong collector has been probed and rejected before a record is sent.
  ASSERT_TRUE(rig.Log.WaitFor("unexpected healthcheck response body: {"));
  rig.Send(RecordType::Telemetry, {{"flow.bytes", 1}, {"flow.duration", 30U}},
           {{"system.host.name", "sw1"}});
  rig.Finish();

  const auto requests = right.Requests();
  // The probe and then one event request.
  ASSERT_EQ(requests.size(), 2u);
  for (const testkit::HttpRequest& request : requests) {
    EXPECT_EQ(request.Method + " " + request.Target, "POST /services/collector");
    EXPECT_EQ(request.Header("Authorization"), "Splunk abc");
    EXPECT_EQ(request.Header("Content-Type"), "(absent)");
  }
  // The 30 tenths of a second become 3 seconds, the host tag becomes "dvc", and "flow.bytes" is
  // gone because it was renamed to "bytes" and then dropped.
  EXPECT_EQ(requests[1].Body, R"({"event":{"duration":3,"dvc":"sw1","record.type":"telemetry"}})");
}

std::string Mapped(testkit::FieldList list) {
  jzdata::Record record = testkit::MakeRecord(RecordType::Flow, list);
  ApplyCIMMapping(record.Fields, std::chrono::milliseconds(1));
  base::Buffer json;
  testkit::Must(jzdata::JsonEncoder().AppendFlat(json, record.Fields));
  return std::string(json.View());
}

TEST(Cim, TransformsAndLetsLaterRulesWin) {
  EXPECT_EQ(Mapped({{"flow.duration", 1499U}, {"other", 1}}), R"({"duration":1,"other":1})");
  EXPECT_EQ(Mapped({{"flow.duration", 1500U}, {"l4.proto.name", "TCP"}}),
            R"({"duration":2,"transport":"tcp"})");
  // An empty list still gives a field, with empty text.
  EXPECT_EQ(Mapped({{"ip.dscp.name", Value::TextList({"af11", "ef"})},
                    {"tcp.flags.tags", Value::TextList({})}}),
            R"({"tcp_flag":"","tos":"af11,ef"})");
  EXPECT_EQ(Mapped({{"ip.dscp.name", "cs1"}, {"ip.version.ver", 4}}),
            R"({"protocol":"ip","protocol_version":4,"tos":"cs1"})");
  // The outbound tag wins by its place in the rules, though here it is given first.
  EXPECT_EQ(Mapped({{"flow.out.vlan.tag.id", 20}, {"flow.in.vlan.tag.id", 10}}), R"({"vlan":20})");
  // Three values that cannot be mapped: the number under "ip.dscp.name" is removed, while the null
  // and the text under "flow.duration" keep their old names.
  EXPECT_EQ(Mapped({{"ip.dscp.name", 1}, {"flow.bytes", Value()}, {"flow.duration", "soon"}}),
            R"({"flow.bytes":null,"flow.duration":"soon"})");
}

}  // namespace
}  // namespace marrowgate::splunk
