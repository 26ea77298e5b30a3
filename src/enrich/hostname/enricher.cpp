/*
 * Chooses the name to report for an address, stopping at the first source that settles it. The
 * user's mappings come first, then the include and exclude lists and the options decide whether
 * DNS may be asked. When no name results, the address itself is reported.
 */
#include "enrich/hostname/enricher.h"

#include "enrich/hostname/resolver.h"

namespace marrowgate::hostname {

Result<Enricher> Enricher::New(const logger::Logger& log, const Options& options) {
  Enricher source;
  source.log_ = log.Named("hostname_enricher");
  source.options_ = options;
  ASSIGN_OR_RETURN(
      source.userDef_,
      cidr2value::Mappings::New(source.log_, options.UserDefPath, options.UserDefRefreshRate),
      "Hostname Enricher: IP/CIDR to hostname mappings failed to load");
  ASSIGN_OR_RETURN(
      source.inclExcl_,
      inclexcl::InclExcl::New(source.log_, options.InclExclPath, options.InclExclRefreshRate),
      "Hostname Enricher: Includes/Excludes failed to load");
  source.log_.Info("started");
  return source;
}

enrich::Attributes Enricher::Fetch(std::string_view ip, uint64_t asn) const {
  const std::string name = NameOf(ip, asn);
  enrich::Attributes attributes;
  attributes.Set("host.name"_field, name.empty() ? ip : name);
  return attributes;
}

// Empty if it has none.
std::string Enricher::NameOf(std::string_view ip, uint64_t asn) const {
  // This comes before the lists and the `Enabled` switch, so a user's name applies even to an
  // excluded address.
  if (std::string name = userDef_->Fetch(ip); !name.empty()) {
    log_.Debug("found a user-defined name for ip", {{"ip", ip}});
    return name;
  }
  if (!inclExcl_->IsIncluded(ip, asn)) {
    log_.Debug("ip not included by includes/excludes", {{"ip", ip}});
    return "";
  }
  // Parsing cannot fail here, since `IsIncluded` refuses a text that is no address.
  const base::IPAddress address = *base::IPAddress::Parse(ip);
  const bool wanted = base::IsPrivate(address) ? options_.ResolvePrivate : options_.ResolvePublic;
  if (!options_.Enabled || !wanted) return "";

  // A failed lookup becomes an empty name, for which `Fetch` puts in the address.
  std::string name = LookupAddr(address, options_.Nameserver, options_.Timeout).value_or("");
  while (name.ends_with('.')) name.pop_back();
  return name;
}

}  // namespace marrowgate::hostname
