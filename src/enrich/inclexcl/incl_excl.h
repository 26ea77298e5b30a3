#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "base/guarded.h"
#include "base/yaml.h"
#include "enrich/network_map.h"
#include "logger/logger.h"

namespace marrowgate::inclexcl {

/// A user's file of the addresses that a source may look up. Without a file, or while none has
/// loaded, that is every address.
class InclExcl {
 public:
  /// Fails only if the path cannot be made absolute; a file that does not load is logged.
  static Result<std::unique_ptr<InclExcl>> New(const logger::Logger& log, const std::string& path,
                                               base::Duration refreshRate);

  /// For those that log such a failure, and go on as if there were no file.
  static std::unique_ptr<InclExcl> NewOrEmpty(const logger::Logger& log, const std::string& path,
                                              base::Duration refreshRate);

  /// `asn` is 0 when it is unknown. A text that is no address is never included.
  bool IsIncluded(std::string_view ip, uint64_t asn) const;

 private:
  struct AsnCidr {
    bool Empty() const { return Asns.empty() && Cidrs.Empty(); }
    bool Has(const base::IPAddress& address, uint64_t asn) const {
      return Asns.contains(asn) || Cidrs.Find(address);
    }

    std::set<uint64_t> Asns;
    enrich::NetworkMap<bool> Cidrs;
  };

  struct Lists {
    AsnCidr Include;
    AsnCidr Exclude;
  };

  InclExcl(logger::Logger log, std::string file, base::Duration refreshRate);

  Result<> Load();
  Result<AsnCidr> ReadList(const base::Yaml& node) const;

  const logger::Logger log_;
  const std::string file_;
  base::Published<Lists> lists_;
  std::jthread reloader_;
};

}  // namespace marrowgate::inclexcl
