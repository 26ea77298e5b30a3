#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "enrich/attributes.h"
#include "enrich/maxmind/database.h"
#include "logger/logger.h"

namespace marrowgate::maxmind {

struct AsnOptions {
  bool Enabled = false;
  std::string DbPath;
};

/// The source of "as.asn", "as.org" and "as.label" for public addresses.
class Asn {
 public:
  /// One that is not enabled opens nothing, and answers nothing.
  static Result<Asn> New(const logger::Logger& log, const AsnOptions& options);

  enrich::Attributes Fetch(std::string_view ip) const;

 private:
  Asn() = default;

  Result<enrich::Attributes> Query(const base::IPAddress& address) const;

  logger::Logger log_;
  std::optional<Database> db_;
};

}  // namespace marrowgate::maxmind
