/*
 * Learns interface attributes from option records. Store picks fields by finding "netif." or
 * "netif_phys." anywhere in their names: "flow.in.netif.name" becomes "name", while physical
 * fields keep their prefix.
 */
#include "enrich/enrichnetif/flow.h"

namespace marrowgate::enrichnetif {

void Flow::Store(const Index& index, const jzdata::RecordFields& record) {
  constexpr std::string_view kLogical = "netif.";
  constexpr std::string_view kPhysical = "netif_phys.";
  enrich::Attributes learned;
  record.ForEach([&](std::string_view field, const jzdata::Value& value) {
    const auto learn = [&](std::string_view name) {
      if (name.empty() || name == "index") return;
      if (auto relied = InReliedKind(name, value)) learned.SetOwned(name, std::move(*relied));
    };
    if (const size_t at = field.find(kLogical); at != field.npos)
      learn(field.substr(at + kLogical.size()));
    if (const size_t at = field.find(kPhysical); at != field.npos) learn(field.substr(at));
  });
  // A record without usable fields leaves the earlier attributes alone; otherwise the new set
  // replaces them whole.
  if (!learned.Empty()) netifs_.Lock()->insert_or_assign(index, std::move(learned));
}

}  // namespace marrowgate::enrichnetif
