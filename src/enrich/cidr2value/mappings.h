#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/guarded.h"
#include "enrich/network_map.h"
#include "logger/logger.h"

namespace marrowgate::cidr2value {

/// A user's file of texts by address or network.
class Mappings {
 public:
  /// Fails only if the path cannot be made absolute; a file that does not load is logged.
  static Result<std::unique_ptr<Mappings>> New(const logger::Logger& log, const std::string& path,
                                               base::Duration refreshRate);

  /// The text of the address that is spelt just so, or else of the narrowest network that contains
  /// it, or else empty.
  std::string Fetch(std::string_view ip) const;

 private:
  struct Tables {
    std::map<std::string, std::string, std::less<>> Ipaddrs;
    enrich::NetworkMap<std::string> Cidrs;
  };

  Mappings(const logger::Logger& log, std::string file, base::Duration refreshRate);

  Result<> Load();

  const logger::Logger log_;
  const std::string file_;
  base::Published<Tables> tables_;
  std::jthread reloader_;
};

}  // namespace marrowgate::cidr2value
