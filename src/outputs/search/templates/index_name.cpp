/*
 * Builds index names from left to right: the base name from record type, schema and suffix, then
 * the period. Both steps must keep to the common grammar, or a template's pattern no longer covers
 * the index.
 */
#include "outputs/search/templates/index_name.h"

#include <algorithm>

#include <fmt/chrono.h>

namespace marrowgate::templates {

IndexPeriod ParseIndexPeriod(std::string_view text) {
  if (text == "daily") return IndexPeriod::Daily;
  if (text == "weekly") return IndexPeriod::Weekly;
  if (text == "monthly") return IndexPeriod::Monthly;
  // An unknown word is no error and means a name without a period.
  return text == "ilm" || text == "rollover" ? IndexPeriod::Rollover : IndexPeriod::None;
}

std::string BuildBaseIndexName(const Naming& naming, jzdata::RecordType type, base::AppType app) {
  std::string name = fmt::format("{}-{}", kTemplateNamePrefix, DataStoreLabel(type));
  if (type == jzdata::RecordType::Telemetry) name += fmt::format("_{}", String(app));
  name += fmt::format("-{}-{}", String(naming.Schema), IndexTemplateVersion(naming.Schema));
  if (!naming.Suffix.empty()) name += "-" + naming.Suffix;
  return name;
}

std::string AppendIndexPeriod(std::string_view name, IndexPeriod period, uint64_t seconds) {
  constexpr uint64_t kEndOfYear9999 = 253'402'300'799;
  // The cap keeps the year at four digits and the value within what gmtime can convert, as it
  // throws on a time out of range.
  const std::tm date = fmt::gmtime(static_cast<std::time_t>(std::min(seconds, kEndOfYear9999)));
  switch (period) {
    case IndexPeriod::Daily: return fmt::format("{}-{:%Y.%m.%d}", name, date);
    // The ISO week needs the ISO year: 1 January 2021 lies in week 53 of 2020 and gives
    // "2020.w53", where %Y would say 2021.
    case IndexPeriod::Weekly: return fmt::format("{}-{:%G.w%V}", name, date);
    case IndexPeriod::Monthly: return fmt::format("{}-{:%Y.%m}", name, date);
    case IndexPeriod::Rollover: return fmt::format("{}-rollover", name);
    case IndexPeriod::None: break;
  }
  return std::string(name);
}

}  // namespace marrowgate::templates
