#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/guarded.h"
#include "inputs/snmpinput/definitionstore/definition.h"
#include "inputs/snmpinput/definitionstore/salt.h"
#include "inputs/snmpinput/definitionstore/sources.h"
#include "logger/logger.h"
#include "snmp/snmptype/control.h"

namespace marrowgate::definitionstore {

/// The SNMP input's view of its definitions. Safe from any thread: every query works on one
/// immutable version, and what it returns outlives a `Swap`.
class DefinitionStore {
 public:
  using Ptr = std::unique_ptr<DefinitionStore>;

  /// Without devices.
  DefinitionStore() = default;

  /// Reads, completes and validates the definition files.
  static Result<Ptr> New(const Sources& sources, const logger::Logger& log);

  /// What `Persist` left in a directory, or null if there is no such file. Its secrets are
  /// digests, so it serves only for `Diff`.
  static Result<Ptr> Load(const std::string& directory);
  Result<> Persist(const std::string& directory) const;

  /// Takes over the definitions of `other` in one step.
  void Swap(const DefinitionStore& other);

  std::shared_ptr<const DefinitionMap> GetDevices() const;

  /// Null for an unknown device. definition.h derives client options, poll intervals and walks
  /// from what this returns.
  DefinitionPtr GetDevice(const snmptype::DeviceID& device) const;

  std::vector<snmptype::ControlSignal> BuildAddDeviceControlSignals() const;

  /// The signals that lead from this store to `next`, removals last. Without `force`, a device
  /// that both hold gives none, however it changed.
  std::vector<snmptype::ControlSignal> Diff(const DefinitionStore& next, bool force) const;

 private:
  struct Version {
    DefinitionMap Definitions;
    std::optional<definitionstore::Salt> Salt;  ///< of the digests, if it was read by `Load`
  };

  static Ptr Holding(Version version);

  base::Published<Version> current_;
};

}  // namespace marrowgate::definitionstore
