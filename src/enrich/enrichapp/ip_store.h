#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "enrich/address_table.h"
#include "enrich/enrichapp/user_def_attributes.h"

namespace marrowgate::enrichapp {

/// The user's applications by address and port.
class UserDefinedIPStore {
 public:
  /// Replaces all data, or on any failure none. Lookups may run meanwhile.
  Result<> Load(const std::string& path);

  /// Name by name, an address wins over a range and a range over a network; and within each, a port
  /// wins over a range of ports.
  enrich::Attributes Fetch(std::string_view ip, uint16_t port) const;

 private:
  class PortMappings {
   public:
    /// Keys that are neither "80" nor "1-1024" are ignored.
    explicit PortMappings(Applications applications);

    void AddTo(enrich::Attributes& attributes, uint16_t port) const;

   private:
    struct Range {
      uint16_t From;
      uint16_t To;
      enrich::Attributes Attributes;
    };

    std::map<uint16_t, enrich::Attributes> ports_;
    std::multimap<int, Range> ranges_;  // by width
  };

  using Table = enrich::AddressTable<PortMappings>;

  static Result<Table> Read(const std::string& path);

  base::Published<Table> table_;
};

}  // namespace marrowgate::enrichapp
