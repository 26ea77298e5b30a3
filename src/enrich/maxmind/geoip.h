#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "enrich/attributes.h"
#include "enrich/inclexcl/incl_excl.h"
#include "enrich/maxmind/database.h"

namespace marrowgate::maxmind {

struct GeoipOptions {
  bool Enabled = false;
  std::string DbPath;
  std::string Attrs;  ///< "city,country,...": the values to report
  std::string Lang = "en";
  std::string InclExclPath;
  base::Duration InclExclRefreshRate{};
};

/// The source of the "geo." fields for public addresses.
class Geoip {
 public:
  /// One that is not enabled opens nothing, and answers nothing.
  static Result<Geoip> New(const logger::Logger& log, const GeoipOptions& options);

  enrich::Attributes Fetch(std::string_view ip, uint64_t asn) const;

 private:
  using Reader = Result<jzdata::Value> (*)(const Database::Entry& entry, const char* lang);

  struct Wanted {
    jzdata::FieldName Field;
    Reader Read;
  };

  Geoip() = default;

  static std::vector<Wanted> Select(std::string_view attrs);
  Result<enrich::Attributes> Query(const base::IPAddress& address) const;

  logger::Logger log_;
  std::string lang_;
  std::vector<Wanted> wanted_;
  std::unique_ptr<inclexcl::InclExcl> inclExcl_;
  std::optional<Database> db_;
};

/// "51.5,-0.00001": the shortest decimals that read back the same. Empty if either is 0.
std::string FormatCoordinates(double latitude, double longitude);

}  // namespace marrowgate::maxmind
