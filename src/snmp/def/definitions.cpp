/*
 * Completes a set of definitions with defaults and checks that its parts fit together.
 * ApplyDefaults has to run before Validate, because a value still at zero is left out of the JSON
 * that the schema sees and counts as missing. Validate takes the devices first and looks at the
 * references between groups, objects and types only once the devices pass. Both stages gather
 * their findings in a Problems, so that one error can list them all.
 */
#include "snmp/def/definitions.h"

#include "base/text.h"
#include "snmp/def/codec.h"
#include "snmp/def/schema.h"

namespace marrowgate::def {
namespace {

using base::Quote;

// A value equal to T{} counts as not set, so retries 0 under a default of 2 becomes 2, and false
// cannot override true. An engaged but empty list differs from a disengaged optional and is kept.
template <typename T>
void Inherit(T& own, const T& inherited) {
  if (own == T{}) own = inherited;
}

// IP and CiscoQosEnabled are not in the list, so a device keeps its own values for them whatever
// the default device says.
void Complete(Device& device, const Device& defaults) {
  const auto inherit = [&](auto... members) { (Inherit(device.*members, defaults.*members), ...); };
  inherit(&Device::Port, &Device::Timeout, &Device::Retries, &Device::ExponentialTimeout,
          &Device::Version, &Device::Communities, &Device::DeviceGroups, &Device::PollInterval,
          &Device::MaxOIDs, &Device::V3Credentials, &Device::MaxRepetitions,
          &Device::MaxConcurrentPolls);
  for (const auto& [type, seconds] : defaults.PollIntervals) {
    // The index operator adds a missing type with 0, which Inherit then fills. A device with {x:
    // 120, y: 0} under {x: 300, y: 30} ends with {x: 120, y: 30}.
    Inherit(device.PollIntervals[type], seconds);
  }
}

class Problems {
 public:
  void Add(std::string message) { messages_.push_back(std::move(message)); }

  template <typename Entity>
  void CheckReference(std::string_view ownerKind, std::string_view owner,
                      const ById<Entity>& defined, const std::string& id) {
    if (defined.contains(id)) return;
    Add(fmt::format("{} {} references an undefined {}: {}", ownerKind, Quote(owner),
                    base::Replace(Entity::Kind, '_', ' '), Quote(id)));
  }

  Result<> Report(std::string_view what) const {
    if (messages_.empty()) return {};
    return Fail("found {} {}:\n{}", messages_.size(), what, base::Join(messages_, "\n"));
  }

 private:
  std::vector<std::string> messages_;
};

}  // namespace

Result<> DeviceGroup::Validate() const {
  if (ObjectGroups.empty()) return Fail("object_groups is required");
  return {};
}

Result<> ObjectGroup::Validate() const {
  if (Objects.empty()) return Fail("objects is required");
  return {};
}

void Definitions::ApplyDefaults() {
  Device& defaults = DefaultDevice ? *DefaultDevice : DefaultDevice.emplace();
  // Fills only what the configured default device leaves at zero. This has to come before the loop
  // over the devices, which copy from the result.
  Complete(defaults, {.Port = 161,
                      .Timeout = 3000,
                      .Retries = 2,
                      .PollInterval = 60,
                      .MaxOIDs = 64,
                      .MaxConcurrentPolls = 4});
  // The default device's own intervals are dropped in favour of those of the object types. Given
  // {x: 1, z: 1} and the types x at 300 and y at 30, it ends with {x: 300, y: 30}.
  defaults.PollIntervals.clear();
  for (const auto& [name, type] : ObjectTypes) defaults.PollIntervals[name] = type.PollInterval;
  for (auto& [id, device] : Devices) Complete(device, defaults);
}

Result<> Definitions::Validate() const {
  RETURN_IF_ERROR(ValidateDevices(Devices, DeviceGroups, ObjectTypes),
                  "failed to validate devices");
  Problems problems;
  for (const auto& [id, group] : DeviceGroups) {
    for (const std::string& member : group.ObjectGroups) {
      problems.CheckReference("device group", id, ObjectGroups, member);
    }
  }
  for (const auto& [id, group] : ObjectGroups) {
    for (const std::string& member : group.Objects) {
      problems.CheckReference("object group", id, Objects, member);
    }
  }
  for (const auto& [id, object] : Objects) {
    // The type is optional, so an empty one is not a broken reference.
    if (object.Type.empty()) continue;
    problems.CheckReference("object", object.ObjectName, ObjectTypes, object.Type);
  }
  return problems.Report("invalid definitions");
}

Result<> ValidateDevices(const ById<Device>& devices, const ById<DeviceGroup>& deviceGroups,
                         const ById<ObjectType>& objectTypes) {
  Problems problems;
  // The views point into the ids and addresses of `devices`, which stays unchanged for the whole
  // call.
  std::map<std::string_view, std::string_view> idByAddress;
  for (const auto& [id, device] : devices) {
    if (const Result<> checked = CheckSchema(ToJson(device), "schemas/device.json"); !checked) {
      problems.Add(fmt::format("device {} is invalid: {}", Quote(id), checked.error()));
    }
    for (const std::string& group : device.DeviceGroups.value_or(std::vector<std::string>())) {
      problems.CheckReference("device", id, deviceGroups, group);
    }
    if (const auto [first, isNew] = idByAddress.emplace(device.IP, id); !isNew) {
      problems.Add(fmt::format("device {} has the same IP address ({}) as device {}", Quote(id),
                               device.IP, Quote(first->second)));
    }
    for (const auto& [type, seconds] : device.PollIntervals) {
      problems.CheckReference("device", id, objectTypes, type);
    }
  }
  return problems.Report("device definition errors");
}

}  // namespace marrowgate::def
