/*
 * Enforces the kinds that callers rely on for four names; values under other names pass unchanged.
 */
#include "enrich/enrichnetif/netif.h"

namespace marrowgate::enrichnetif {

std::optional<jzdata::Value> InReliedKind(std::string_view name, const jzdata::Value& value) {
  if ((name == "name" || name == "descr" || name == "alias") && !value.AsText()) return {};
  if (name != "type.id" || value.AsUint()) return value;
  // An empty optional compares below 0, so non-integers are rejected like negatives.
  if (const auto number = value.AsInt(); number >= 0) return static_cast<uint64_t>(*number);
  return {};
}

}  // namespace marrowgate::enrichnetif
