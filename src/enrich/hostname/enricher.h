#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "enrich/attributes.h"
#include "enrich/cidr2value/mappings.h"
#include "enrich/inclexcl/incl_excl.h"

namespace marrowgate::hostname {

struct Options {
  bool Enabled = false;
  std::string Nameserver;  ///< an address; empty for the system's resolver
  base::Duration Timeout = base::Seconds(3);
  bool ResolvePrivate = true;
  bool ResolvePublic = true;
  std::string UserDefPath;
  base::Duration UserDefRefreshRate{};
  std::string InclExclPath;
  base::Duration InclExclRefreshRate{};
};

/// The source of "host.name": the user's name for an address, or else its name in DNS, or else its
/// own text.
class Enricher {
 public:
  static Result<Enricher> New(const logger::Logger& log, const Options& options);

  /// It may block for the time-out.
  enrich::Attributes Fetch(std::string_view ip, uint64_t asn) const;

 private:
  Enricher() = default;

  std::string NameOf(std::string_view ip, uint64_t asn) const;

  logger::Logger log_;
  Options options_;
  std::unique_ptr<cidr2value::Mappings> userDef_;
  std::unique_ptr<inclexcl::InclExcl> inclExcl_;
};

}  // namespace marrowgate::hostname
