/*
 * Writes the fields of Calix access identifiers and turns the spelled-out length of a bin into
 * seconds.
 */
#include "translate/calix.h"

#include <cstdint>
#include <utility>

namespace marrowgate::translate {
namespace {

constexpr std::pair<std::string_view, uint64_t> kBinSeconds[] = {
    {"1 minute", 60},        {"one-minute", 60},       {"5 minutes", 300},   {"five-minutes", 300},
    {"15 minutes", 900},     {"fifteen-minutes", 900}, {"60 minutes", 3600}, {"one-hour", 3600},
    {"1440 minutes", 86400}, {"1 day", 86400},         {"one-day", 86400},
};

}  // namespace

void AssignCalixAid(Element& e, std::string_view type, std::string_view dhcpVersion) {
  e.Set("calix.aid.type"_field, Value::Static(type));
  e.Set(e.Raw());
  if (!dhcpVersion.empty()) e.Set("dhcp.version.ver"_field, Value::Static(dhcpVersion));
}

void calixBinDuration(Element& e) {
  e.Set(e.Raw());
  // Only an exact spelling matches: "15 minutes" adds 900, while "15 min" leaves just the raw
  // value that was copied above.
  for (const auto& [name, seconds] : kBinSeconds) {
    if (e.Raw().AsText() == name) e.Set("calix.bin.duration"_field, seconds);
  }
}

}  // namespace marrowgate::translate
