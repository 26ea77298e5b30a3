/*
 * Looks up the autonomous system of a public address: `New` opens the database, and `Fetch`
 * filters the address, then turns a failed `Query` into a log line and no attributes.
 */
#include "enrich/maxmind/asn.h"

namespace marrowgate::maxmind {

Result<Asn> Asn::New(const logger::Logger& log, const AsnOptions& options) {
  Asn source;
  source.log_ = log.Named("maxmind_asn");
  if (options.Enabled) {
    ASSIGN_OR_RETURN(source.db_, Database::Open(options.DbPath));
  }
  return source;
}

enrich::Attributes Asn::Fetch(std::string_view ip) const {
  const auto address = base::IPAddress::Parse(ip);
  if (!db_ || !address || base::IsPrivate(*address)) return {};
  auto attributes = Query(*address);
  if (!attributes) log_.Error("failed to query db", {{"error", attributes.error()}});
  return std::move(attributes).value_or(enrich::Attributes());
}

Result<enrich::Attributes> Asn::Query(const base::IPAddress& address) const {
  ASSIGN_OR_RETURN(const Database::Entry entry, db_->Lookup(address));
  // An address without an entry reads as null twice, hence the fallbacks to 0 and an empty text
  // below.
  ASSIGN_OR_RETURN(const jzdata::Value number, entry.Get({"autonomous_system_number"}));
  ASSIGN_OR_RETURN(const jzdata::Value org, entry.Get({"autonomous_system_organization"}));
  return enrich::AsAttributes(number.AsUint().value_or(0), org.AsText().value_or(""));
}

}  // namespace marrowgate::maxmind
