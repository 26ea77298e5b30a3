/*
 * Looks up the place of a public address and reports the values that the options name. `New` turns
 * the list of names into pairs of field and reader once, loads the include/exclude rules and opens
 * the database. `Fetch` then drops unparsable, private and excluded addresses, and `Query` runs
 * the chosen readers on the entry. A failed lookup or read is logged and gives no attributes at
 * all.
 */
#include "enrich/maxmind/geoip.h"

#include <charconv>

#include "base/text.h"

namespace marrowgate::maxmind {
namespace {

using jzdata::Value;
using Entry = Database::Entry;

std::string PlainDecimal(double number) {
  char text[400];  // the extremes have over 300 digits
  // Without `fixed`, -0.00001 would come out as -1e-05.
  return {text, std::to_chars(text, std::end(text), number, std::chars_format::fixed).ptr};
}

Result<Value> ReadLocation(const Entry& entry, const char* /*lang*/) {
  ASSIGN_OR_RETURN(const Value latitude, entry.Get({"location", "latitude"}));
  ASSIGN_OR_RETURN(const Value longitude, entry.Get({"location", "longitude"}));
  return FormatCoordinates(latitude.AsFloat64().value_or(0), longitude.AsFloat64().value_or(0));
}

}  // namespace

std::string FormatCoordinates(double latitude, double longitude) {
  // `ReadLocation` gives 0 for a missing coordinate; the empty text then makes `Query` leave the
  // field out.
  if (latitude == 0 || longitude == 0) return "";
  return PlainDecimal(latitude) + "," + PlainDecimal(longitude);
}

std::vector<Geoip::Wanted> Geoip::Select(std::string_view attrs) {
  using Lang = const char*;
  const std::pair<std::string_view, Wanted> known[] = {
      {"city",
       {"geo.city.name"_field,
        [](const Entry& e, Lang lang) {
          return e.Get({"city", "names", lang});
        }}},
      {"country",
       {"geo.country.name"_field,
        [](const Entry& e, Lang lang) {
          return e.Get({"country", "names", lang});
        }}},
      {"country_code",
       {"geo.country.code"_field,
        [](const Entry& e, Lang) {
          return e.Get({"country", "iso_code"});
        }}},
      {"continent",
       {"geo.continent.name"_field,
        [](const Entry& e, Lang lang) {
          return e.Get({"continent", "names", lang});
        }}},
      {"continent_code",
       {"geo.continent.code"_field,
        [](const Entry& e, Lang) {
          return e.Get({"continent", "code"});
        }}},
      {"location", {"geo.loc.coord"_field, ReadLocation}},
      {"timezone",
       {"geo.tz.name"_field,
        [](const Entry& e, Lang) {
          return e.Get({"location", "time_zone"});
        }}},
  };
  std::vector<Wanted> selected;
  // The fields keep the order of `attrs`, blanks around a name are dropped, and a name that is not
  // in `known` selects nothing.
  for (const std::string_view attr : base::Split(attrs, ',')) {
    for (const auto& [name, wanted] : known) {
      if (name == base::Trim(attr)) selected.push_back(wanted);
    }
  }
  return selected;
}

Result<Geoip> Geoip::New(const logger::Logger& log, const GeoipOptions& options) {
  Geoip source;
  if (!options.Enabled) return source;
  source.log_ = log.Named("maxmind_geoip");
  source.lang_ = options.Lang;
  source.wanted_ = Select(options.Attrs);
  source.inclExcl_ = inclexcl::InclExcl::NewOrEmpty(source.log_, options.InclExclPath,
                                                    options.InclExclRefreshRate);
  ASSIGN_OR_RETURN(source.db_, Database::Open(options.DbPath));
  return source;
}

enrich::Attributes Geoip::Fetch(std::string_view ip, uint64_t asn) const {
  const auto address = base::IPAddress::Parse(ip);
  // A source that is not enabled has neither database nor filter, so `db_` is checked before
  // `inclExcl_` is used.
  if (!db_ || !address || base::IsPrivate(*address)) return {};
  if (!inclExcl_->IsIncluded(ip, asn)) {
    log_.Debug("ip not included by includes/excludes", {{"ip", ip}});
    return {};
  }
  auto attributes = Query(*address);
  if (!attributes) log_.Error("failed to query DB: ", {{"error", attributes.error()}});
  return std::move(attributes).value_or(enrich::Attributes());
}

Result<enrich::Attributes> Geoip::Query(const base::IPAddress& address) const {
  ASSIGN_OR_RETURN(const Entry entry, db_->Lookup(address));
  enrich::Attributes attributes;
  for (const auto& [field, read] : wanted_) {
    // One unreadable value gives up the whole address, even if other fields were already set.
    ASSIGN_OR_RETURN(Value value, read(entry, lang_.c_str()));
    // Null and empty text are left out, so a city without a name in this language gives no field.
    if (!value.AsText().value_or("").empty()) attributes.Set(field, std::move(value));
  }
  return attributes;
}

}  // namespace marrowgate::maxmind
