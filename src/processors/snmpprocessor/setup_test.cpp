/*
 * Runs Setup on settings that start out different from what it should leave, and checks both the
 * settings and the log. One test follows a run that succeeds, the other one that stops at a
 * database.
 */
#include "processors/snmpprocessor/setup.h"

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/results.h"

namespace marrowgate::snmpprocessor {
namespace {

class SetupTest : public testing::Test {
 protected:
  SetupTest() {
    // Setup reports the dropped fields through the global logger and the refresh rate through the
    // one it is given, so both are captured here.
    logger::ReplaceGlobal(log_.Logger());
    conf_.Decode.Netflow9Enable = true;
    conf_.Decode.IpfixEnable = true;
    conf_.Decode.MaxRecordsPerPacket = 10;
    conf_.Process.JoinGeoIP = true;
    conf_.IPAddr.MetadataRefreshRate = 15;
  }

  jzdata::ProcessorConf conf_ = jzdata::ProcessorConf::Defaults();
  testkit::CapturedLog log_;
};

TEST_F(SetupTest, AdaptsTheSharedSettingsToSnmp) {
  conf_.DropFields = " a, b ";
  conf_.IPAddr.MetadataAPIEnable = true;
  ASSERT_TRUE(snmpprocessor::Setup(conf_, log_.Logger()));
  EXPECT_THAT(conf_.Process.DropFields, testing::ElementsAre("a", "b"));
  EXPECT_EQ(log_.Count("Field to Drop: a"), 1);
  EXPECT_EQ(log_.Count("Field to Drop: b"), 1);
  EXPECT_EQ(conf_.PoolSize, 8);
  EXPECT_FALSE(conf_.Decode.Netflow9Enable);
  EXPECT_TRUE(conf_.Decode.IpfixEnable);
  EXPECT_EQ(conf_.Decode.MaxRecordsPerPacket, 0);
  EXPECT_FALSE(conf_.Process.JoinGeoIP);
  EXPECT_TRUE(conf_.Process.KeepCPUTicks);
  EXPECT_EQ(conf_.IPAddr.MetadataRefreshRate, 0);
  EXPECT_EQ(log_.Count("PROCESSOR_ENRICH_IPADDR_METADATA_REFRESH_RATE will be ignored"), 1);

  // Setup runs again on settings that it has already adapted: -1 is replaced by the default, while
  // 3 is kept.
  for (const auto& [configured, workers] : {std::pair(-1, 8), {3, 3}}) {
    conf_.PoolSize = configured;
    ASSERT_TRUE(snmpprocessor::Setup(conf_, log_.Logger()));
    EXPECT_EQ(conf_.PoolSize, workers);
  }
}

TEST_F(SetupTest, ADatabaseThatDoesNotOpenStopsItBeforeTheRest) {
  conf_.IPAddr.MaxmindAsnEnable = true;
  conf_.IPAddr.MaxmindAsnPath = "/nowhere/asn.mmdb";
  // The message has to name the path, so that the user can tell which database failed.
  EXPECT_THAT(testkit::ErrorOf(snmpprocessor::Setup(conf_, log_.Logger())),
              testing::HasSubstr("/nowhere/asn.mmdb"));
  // These still have their starting values, which shows that the check comes before the changes.
  EXPECT_EQ(conf_.PoolSize, 0);
  EXPECT_TRUE(conf_.Decode.Netflow9Enable);
  EXPECT_EQ(conf_.IPAddr.MetadataRefreshRate, 15);

  conf_.IPAddr.MaxmindAsnPath.clear();  // switched on, but without a path: not checked
  EXPECT_TRUE(snmpprocessor::Setup(conf_, log_.Logger()));
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
