#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace marrowgate::grisolet {

/// Whether an address gets the autonomous system of its narrowest prefix, or those of all.
enum class AsPrefixPrecision : uint8_t { Unknown, All, Exact };

struct GrisoletOptions {
  std::string ApiAddr;
  std::string ApiKey;
  grisolet::AsPrefixPrecision AsPrefixPrecision = AsPrefixPrecision::Unknown;
  bool Enabled = false;
  std::string InclExclPath;
  base::Duration InclExclRefreshRate{};
  std::string IpDbPath;  ///< a user's file, which stands in for the download
  std::string IpdbPersistedPath;
  base::Duration RefreshRate{};  ///< zero is four hours
  std::string ThreatCollectionPersistedPath;
  std::string ThreatCollectionPath;      ///< a user's file, which stands in for the download
  base::Duration Timeout{};              ///< of each HTTP exchange; zero is none
  base::Duration PersistenceInterval{};  ///< a persisted copy younger than this spares a download
};

}  // namespace marrowgate::grisolet
