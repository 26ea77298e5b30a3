#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "enrich/enrichnetif/access.h"
#include "enrich/enrichnetif/netif.h"

namespace marrowgate::enrichnetif {

/// Asks an exporter itself about an interface, on the calling thread.
class Snmp {
 public:
  Result<> Open(const logger::Logger& log, const SnmpOptions& options);

  /// A failure is logged, and gives no attributes.
  enrich::Attributes Fetch(const Index& index);

 private:
  std::optional<snmp::ClientOpts> OptsFor(const std::string& ip);
  std::optional<std::string> FetchCommunity(snmp::ClientOpts opts);

  std::optional<Access> access_;
  snmp::ClientOpts global_;
  std::vector<std::string> communities_;
  base::SharedGuarded<std::map<std::string, std::string>> communityByExporter_;
};

}  // namespace marrowgate::enrichnetif
