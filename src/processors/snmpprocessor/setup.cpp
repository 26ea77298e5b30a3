/*
 * Rewrites the processor settings in place so that they suit polled SNMP data instead of flow
 * packets. Setup first splits the list of fields to drop, then tries the MaxMind databases, and
 * only after that sets the pool size and switches off the flow options. A failed database check
 * therefore leaves DropFields already filled but the later settings untouched.
 */
#include "processors/snmpprocessor/setup.h"

#include "base/text.h"
#include "enrich/maxmind/database.h"

namespace marrowgate::snmpprocessor {
namespace {

constexpr int64_t kDefaultPoolSize = 8;

// Opens the database just to see whether it can be, and keeps nothing of it. One that is enabled
// without a path passes.
Result<> CheckDatabase(bool enabled, const std::string& path) {
  if (enabled && !path.empty()) RETURN_IF_ERROR(maxmind::Database::Open(path));
  return {};
}

// Settings that are not listed here, such as IpfixEnable, keep their value.
void SwitchOffFlowProcessing(jzdata::ProcessorConf& conf) {
  jzdata::DecodeOptions& decode = conf.Decode;
  jzdata::ProcessOptions& process = conf.Process;
  for (bool* setting : {&decode.Netflow1Enable,
                        &decode.Netflow5Enable,
                        &decode.Netflow6Enable,
                        &decode.Netflow7Enable,
                        &decode.Netflow8Enable,
                        &decode.Netflow9Enable,
                        &decode.Sflow2Enable,
                        &decode.Sflow5Enable,
                        &decode.SflowFlowsEnable,
                        &decode.SflowCountersEnable,
                        &conf.IPAddr.GrisoletEnabled,
                        &process.CommunityIDEnable,
                        &process.ConversationIDEnable,
                        &process.ExpandCliSrv,
                        &process.ExpandCliSrvNoL4Ports,
                        &process.JoinAsn,
                        &process.JoinGeoIP,
                        &process.JoinSec,
                        &process.JoinCloud,
                        &process.JoinNetAttr,
                        &process.JoinSubnetAttr,
                        &conf.Netif.FlowOptionsEnable}) {
    *setting = false;
  }
  decode.MaxRecordsPerPacket = 0;
  process.KeepCPUTicks = true;
}

}  // namespace

Result<> Setup(jzdata::ProcessorConf& conf, const logger::Logger& log) {
  // Cleared first, so that a second Setup on the same settings does not list the fields twice.
  conf.Process.DropFields.clear();
  for (const std::string_view entry : base::Split(conf.DropFields, ',')) {
    // Trimming turns " a, b " into "a" and "b". The reference is good only until the next
    // emplace_back.
    const std::string& field = conf.Process.DropFields.emplace_back(base::Trim(entry));
    logger::Global().Info("Field to Drop: " + field);
  }

  jzdata::IPAddrOptions& addresses = conf.IPAddr;
  RETURN_IF_ERROR(CheckDatabase(addresses.MaxmindGeoipEnable, addresses.MaxmindGeoipPath));
  RETURN_IF_ERROR(CheckDatabase(addresses.MaxmindAsnEnable, addresses.MaxmindAsnPath));

  // Zero and negative sizes both count as not configured.
  if (conf.PoolSize < 1) conf.PoolSize = kDefaultPoolSize;
  SwitchOffFlowProcessing(conf);
  if (addresses.MetadataAPIEnable) {
    log.Warn(
        "PROCESSOR_ENRICH_IPADDR_METADATA_REFRESH_RATE will be ignored when "
        "PROCESSOR_ENRICH_IPADDR_METADATA_API_ENABLE is set to true.");
    addresses.MetadataRefreshRate = 0;
  }
  return {};
}

}  // namespace marrowgate::snmpprocessor
