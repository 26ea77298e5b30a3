#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/guarded.h"
#include "snmp/snmptype/device_id.h"

namespace marrowgate::ciscoqoscache {

/// The names of a QoS object and of those that it lies within. Each is empty if there is none.
struct QosDetails {
  bool operator==(const QosDetails&) const = default;

  std::string CbQosPolicyMapName;
  std::string CbQosCMName;
  std::string CbQosMatchStmtName;
};

/// By policy index, then object index.
using QosStore = std::map<int64_t, std::map<int64_t, QosDetails>>;

/// The interface's name, by policy index.
using QosNetIfNameMapping = std::map<int64_t, std::string>;

struct FetchParams {
  snmptype::DeviceID DeviceId;
  int64_t CbQosPolicyIndex = 0;
  int64_t CbQosObjectsIndex = 0;
};

/// The names behind the two numbers that index Cisco's class-based QoS counters. The SNMP input
/// fills it (see load.h) while the processor reads it. Safe from any thread.
class CiscoQosCache {
 public:
  /// Replaces all that is known of a device.
  void Replace(const snmptype::DeviceID& device, QosStore store, QosNetIfNameMapping ifNames);

  std::optional<QosDetails> FetchQosDetails(const FetchParams& params) const;

  /// Empty if the policy is unknown, or its interface has no name.
  std::string FetchIfName(const FetchParams& params) const;

 private:
  struct Device {
    QosStore Store;
    QosNetIfNameMapping IfNames;
  };

  base::SharedGuarded<std::map<snmptype::DeviceID, Device>> devices_;
};

}  // namespace marrowgate::ciscoqoscache
