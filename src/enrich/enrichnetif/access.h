#pragma once

#include <optional>
#include <string>

#include "enrich/address_table.h"
#include "enrich/enrichnetif/user_file.h"
#include "snmp/client_opts.h"

namespace marrowgate::enrichnetif {

/// The options of a request under the global settings, or under an entry of the access file; all
/// but the target and the community.
snmp::ClientOpts RequestOpts(const SnmpOptions& options);

/// The user's file of who may be polled, and how. Nothing is remembered of an exporter, so a reload
/// holds from the next request on.
class Access {
 public:
  Result<> Open(const logger::Logger& log, const FileOptions& options);

  /// Nothing if the exporter is not to be polled.
  std::optional<snmp::ClientOpts> Fetch(const std::string& ip) const;

 private:
  /// Absent where polling is off. An empty target stands for the exporter's own address.
  using Credential = std::optional<snmp::ClientOpts>;

  struct Store {
    enrich::AddressTable<Credential> Entries;
    Credential Default;
  };

  static Result<Store> Parse(const std::string& path, std::string_view text);

  UserFile<Store> file_;
};

}  // namespace marrowgate::enrichnetif
