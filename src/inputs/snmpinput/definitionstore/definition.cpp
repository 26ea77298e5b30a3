/*
 * Derives from a device's definition what polling it takes: the client options to try, the
 * interval for each object type and the OIDs to walk.
 */
#include "inputs/snmpinput/definitionstore/definition.h"

#include <algorithm>

namespace marrowgate::definitionstore {

std::vector<snmp::ClientOpts> BuildClientOpts(const def::Device& device) {
  // MaxOIDs is unsigned and is capped before the cast, since a larger value would turn negative.
  const snmp::ClientOpts common = {
      .Target = device.IP,
      .Port = device.Port,
      .Version = snmp::ParseVersion(device.Version),
      .Timeout = base::Millis(device.Timeout),
      .Retries = device.Retries,
      .ExponentialTimeout = device.ExponentialTimeout,
      .MaxOIDs = static_cast<int64_t>(std::min<uint64_t>(device.MaxOIDs, INT64_MAX)),
      .MaxRepetitions = device.MaxRepetitions,
  };
  std::vector<snmp::ClientOpts> candidates;
  const auto addEach = [&](const auto& list, auto member) {
    // A list that is absent yields no candidates, so the result may be empty.
    if (!list) return;
    for (const auto& item : *list) candidates.emplace_back(common).*member = item;
  };
  if (common.Version == snmp::Version::V3) {
    addEach(device.V3Credentials, &snmp::ClientOpts::V3Credential);
  } else {
    addEach(device.Communities, &snmp::ClientOpts::Community);
  }
  return candidates;
}

// With PollInterval 0 and PollIntervals of 0 for "a" and 30 for "b", the result is 60 s for "a",
// 30 s for "b" and 60 s for the empty type. The empty type is written last, so it overrides any
// such entry in the list.
PollIntervals GetPollIntervals(const def::Device& device) {
  const base::Duration own = base::Seconds(device.PollInterval ? device.PollInterval : 60);
  PollIntervals intervals;
  for (const auto& [type, seconds] : device.PollIntervals) {
    intervals[type] = seconds ? base::Seconds(seconds) : own;
  }
  intervals[""] = own;
  return intervals;
}

Result<WalkOperationOIDs> BuildWalkOperationOIDs(const ObjectStore& objects) {
  WalkOperationOIDs walks;
  for (const auto& [name, object] : objects) {
    // The first object without a valid discovery OID fails the whole build.
    ASSIGN_OR_RETURN(std::string discovery, object->GetDiscoveryOid());
    walks.DiscoveryOIDs.push_back({name, std::move(discovery)});
    for (const std::string& oid : object->GetOverrideOids()) {
      walks.OverrideOIDs.push_back({name, oid});
    }
  }
  return walks;
}

}  // namespace marrowgate::definitionstore
