/*
 * Checks when `Build` gives a pool at all, and that a pool being stopped still hands on what was
 * queued. The fixture owns the queues, metrics and log, so they outlive the pool. Enumerations are
 * off, which leaves `inputEnabled` to decide whether there is a pool.
 */
#include "processors/snmpprocessor/snmp_processor.h"

#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "metrics/groups.h"
#include "testkit/captured_log.h"

namespace marrowgate::snmpprocessor {
namespace {

class SnmpProcessorTest : public testing::Test {
 protected:
  SnmpProcessorTest() { conf_.Snmp.EnumEnabled = false; }

  base::RunnerPtr Built(bool inputEnabled) {
    return Build(conf_, inputEnabled, {results_, records_, metrics_, qos_}, log_.Logger());
  }

  jzdata::ProcessorConf conf_ = jzdata::ProcessorConf::Defaults();
  snmptype::GetResultQueue results_{snmptype::kGetResultQueueCapacity};
  jzdata::RecordQueue records_{4};
  metrics::Provider metrics_{"talvenor", "test"};
  ciscoqoscache::CiscoQosCache qos_;
  testkit::CapturedLog log_;
};

TEST_F(SnmpProcessorTest, IsAbsentWithoutEnumerationsAndInput) { EXPECT_EQ(Built(false), nullptr); }

TEST_F(SnmpProcessorTest, EveryQueuedResultIsHandedOnBeforeItStops) {
  constexpr uint16_t kResults = 1000;
  results_.Push({{"not an address", 0}});
  for (uint16_t port = 0; port < kResults; ++port) results_.Push({{"192.0.2.1", port}});
  results_.Close();

  const base::RunnerPtr pool = Built(true);
  pool->Run();
  // 1000 records do not fit into a queue of 4, so `Stop` can return only if the loop below pops
  // meanwhile. The queue closes after it, since closing it earlier would drop records.
  std::jthread shutdown([&] {
    pool->Stop();
    records_.Close();
  });
  std::set<uint64_t> ports;
  while (const auto record = records_.Pop()) {
    ports.insert(*record->RevFields.Find("snmp.l4.port.id"_field)->AsUint());
  }
  EXPECT_EQ(ports.size(), kResults);

  const metrics::SnmpProcessorMetrics counted(metrics_);
  // The set of ports would hide a record handed on twice; this count would not.
  EXPECT_EQ(counted.RecordsTotal.Value(), kResults);
  EXPECT_EQ(counted.RecordsErrTotal.Value(), 1);
  EXPECT_EQ(log_.Count("snmp-processor/process-snmp-operation-get-result-err"), 1);
  EXPECT_EQ(log_.Count("shutting down snmp record processor"), 8);
  EXPECT_THAT(metrics::Exposition(metrics_.Gather()),
              testing::ContainsRegex("cache_entries_total.*enrich_ipaddr[^ ]* 1\n"));
}

}  // namespace
}  // namespace marrowgate::snmpprocessor
