#pragma once

#include <map>
#include <set>

#include "snmp/oid.h"

namespace marrowgate::objectdiscovery {

/// What the walks of one object found. A walk that failed may still have delivered something.
struct WalkInstances {
  snmp::OIDs DiscoveryInstances;
  std::set<snmp::OID> OverrideInstanceMapping;  ///< the instances of its overriding attributes
  bool DiscoveryFailed = false;
  bool OverrideFailed = false;
};

using ObjectResults = std::map<snmp::ObjectName, WalkInstances>;

}  // namespace marrowgate::objectdiscovery
