#pragma once

#include <array>
#include <memory>
#include <stop_token>
#include <string_view>
#include <variant>
#include <vector>

#include "inputs/snmpinput/definitionstore/definition.h"
#include "inputs/snmpinput/poller/batch_gate.h"
#include "snmp/snmptype/oid_inventory.h"

namespace marrowgate::poller {

struct WalkOp {
  std::shared_ptr<const snmp::ClientOpts> SnmpClientOpts;
  definitionstore::WalkOperationOIDs WalkOIDs;
  bool CiscoQosEnabled;
  std::stop_token Withdrawn;  ///< ends it without a report; stopped before its poller is gone
};

/// It names no options: a poll uses those in force when its turn comes.
struct GetOp {
  poller::Batch Batch;
  snmptype::OIDInventoryPtr Instance;
  base::Instant Time;  ///< when it was made
};

struct AuthCheckOp {
  std::vector<snmp::ClientOpts> AuthCheckClientOpts;
  std::stop_token Withdrawn;  ///< as for a walk
};

/// Takes the place of a poll that is no longer wanted, so that its batch still counts down.
struct CancelOp {
  poller::Batch Batch;
};

using SnmpOp = std::variant<WalkOp, GetOp, AuthCheckOp, CancelOp>;

inline std::string_view TypeName(const SnmpOp& op) {
  constexpr std::array<std::string_view, 4> kNames = {"walk", "get", "auth_check", "cancel"};
  return kNames[op.index()];
}

}  // namespace marrowgate::poller
