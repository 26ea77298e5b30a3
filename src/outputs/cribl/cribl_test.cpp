/*
 * Runs the output against a local TLS stub, from Build to the received request, and checks the
 * path, the headers and the exact body.
 */
#include "outputs/cribl/cribl.h"

#include <gmock/gmock.h>

#include "testkit/http_stub.h"
#include "testkit/output_rig.h"

namespace marrowgate::cribl {
namespace {

using jzdata::RecordType;

TEST(Cribl, PostsRawEnvelopesWithTheBareToken) {
  testkit::HttpStub stub({}, {.Tls = true});
  testkit::OutputRig rig;
  Conf conf = conf::Defaults<Conf>();
  EXPECT_EQ(Build("default", conf, rig.Streams, rig.Metrics, rig.Log.Logger()), nullptr);
  EXPECT_TRUE(rig.Streams.OutputStreams().empty());

  conf.Enable = conf.TLSSkipVerification = true;
  conf.Addresses = stub.Address();
  conf.Token = "abc";
  // Only x vanishes from the expected body: the blank before y counts as part of its name, and
  // record.type is set after the drops.
  conf.DropFields = "x, y,record.type";
  // Both records must share one body, so nothing but Finish should flush it.
  conf.BatchPoolSize = 1;
  conf.BatchDeadline = 600000;
  rig.Start(Build("default", conf, rig.Streams, rig.Metrics, rig.Log.Logger()));
  // Telemetry merges the second set over the first, giving a the value 1, while the IfaHop record
  // below keeps its own 2.
  rig.Send(RecordType::Telemetry, {{"a", 2}, {"y", 0}}, {{"a", 1}, {"x", 0}});
  rig.Send(RecordType::IfaHop, {{"a", 2}}, {{"a", 1}});
  rig.Finish();

  ASSERT_EQ(stub.Requests().size(), 1u);
  const testkit::HttpRequest request = stub.Requests()[0];
  EXPECT_EQ(request.Method + " " + request.Target, "POST /cribl/_bulk");
  EXPECT_EQ(request.Header("Authorization"), "abc");
  EXPECT_EQ(request.Header("Content-Type"), "(absent)");
  // The newline is written before each record but the first, so none ends the body.
  EXPECT_EQ(request.Body, R"({"_raw":{"a":1,"record.type":"telemetry","y":0}})"
                          "\n"
                          R"({"_raw":{"a":2,"record.type":"ifa_hop"}})");
}

}  // namespace
}  // namespace marrowgate::cribl
