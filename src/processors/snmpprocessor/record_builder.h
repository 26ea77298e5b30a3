#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/buffer.h"
#include "base/error.h"
#include "jzdata/options.h"
#include "jzdata/record.h"
#include "processors/snmpprocessor/components.h"
#include "processors/snmpprocessor/object_plan.h"
#include "snmp/snmptype/get_result.h"

namespace marrowgate::snmpprocessor {

/// Turns poll results into telemetry records. Each worker has its own, so that the plans that it
/// keeps need no lock.
///
/// Elements are translated as they are found. Only those that have an enricher are listed, to be
/// visited again once every field is there.
class RecordBuilder {
 public:
  RecordBuilder(const jzdata::Options& options, Components& components);

  /// Fails only if the device's address is no IP address.
  Result<jzdata::Record> ProcessSnmpOperationGetResult(const snmptype::SnmpOpGetResult& result);

 private:
  struct KeptPlan {
    std::weak_ptr<const snmptype::PolledObject> Object;
    ObjectPlan Plan;
  };

  /// The device whose results are being made into records: mostly that of the previous one.
  struct Device {
    std::string IP;
    base::IPAddress Address;
    size_t EntityPrefix = 0;  ///< the size of "<address>_", with which `entity_` begins
  };

  const ObjectPlan& PlanFor(const snmptype::PolledObjectPtr& object);

  /// False if `ip` is no IP address.
  bool SetDevice(const std::string& ip);

  void StartRecord(const ObjectPlan* plan);
  void AddFixed(const snmptype::SnmpOpGetResult& result);
  void AddIndex(const snmptype::SnmpOpGetResult& result, const ObjectPlan& plan);
  void AddBindings(const snmptype::SnmpOpGetResult& result, const ObjectPlan& plan);
  /// Most values go into the record as they came, and this is inlined for them.
  void AddValue(const ValuePlan& plan, const jzdata::Value& value) {
    if (value.IsNull()) return;
    if (value.GetKind() != plan.Unchanged) return AddTranslated(plan, value);
    decoded_.Record.Select(plan.Rev).SetCopy(plan.Name, value);
  }
  void AddTranslated(const ValuePlan& plan, const jzdata::Value& value);
  void AddEnumeration(const ValuePlan& plan, jzdata::Value value);
  void Add(jzdata::RawIE&& ie);

  const jzdata::Options& options_;
  Components& components_;
  const jzdata::Value hostName_;
  const jzdata::Value hostAddress_;
  std::unordered_map<const snmptype::PolledObject*, KeptPlan> plans_;
  size_t sweepAt_ = 0;
  std::optional<Device> device_;
  jzdata::DecodedRecord decoded_;  // the one being made
  base::Buffer entity_;
};

}  // namespace marrowgate::snmpprocessor
