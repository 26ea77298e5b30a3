#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "enrich/address_table.h"
#include "enrich/enrichapp/user_def_attributes.h"

namespace marrowgate::enrichapp {

/// The user's definitions of application ids. Vendors number applications differently, so one table
/// gives an exporter's vendor, and each vendor has a file of its own.
class RefStore {
 public:
  /// Replaces all data, or on any failure none. Lookups may run meanwhile.
  Result<> Load(const std::string& path);

  enrich::Attributes Fetch(std::string_view exporter, std::string_view appID) const;

 private:
  struct Tables {
    enrich::AddressTable<std::string> VendorLookup;
    std::map<std::string, Applications> ByVendor;
  };

  base::Published<Tables> tables_;
};

}  // namespace marrowgate::enrichapp
