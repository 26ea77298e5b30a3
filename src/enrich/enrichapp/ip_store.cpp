/*
 * Looks up application attributes by address and port from a YAML file. Load builds a complete
 * table and publishes it only on success; Fetch takes the current table and layers the matching
 * port mappings from the least to the most specific, with later merges overriding earlier ones
 * name by name.
 */
#include "enrich/enrichapp/ip_store.h"

#include "base/files.h"
#include "base/text.h"
#include "enrich/yaml_mapping.h"

namespace marrowgate::enrichapp {

UserDefinedIPStore::PortMappings::PortMappings(Applications applications) {
  for (auto& [key, attributes] : applications) {
    const std::vector<std::string_view> ends = base::Split(key, '-');
    // Limited to 16 bits, so a key such as 67536 is skipped and does not wrap to 2000.
    const auto from = base::ParseDecimal<uint16_t>(ends[0]);
    if (!from) continue;
    if (ends.size() == 1) {
      ports_.emplace(*from, std::move(attributes));
    } else if (const auto to = base::ParseDecimal<uint16_t>(ends[1])) {
      // Keyed by width so that narrower ranges come first. A reversed range such as 2000-1500 gets
      // width -500 and is tried early, but contains no port.
      ranges_.emplace(*to - *from, Range{*from, *to, std::move(attributes)});
    }
  }
}

void UserDefinedIPStore::PortMappings::AddTo(enrich::Attributes& attributes, uint16_t port) const {
  for (const auto& [width, range] : ranges_) {
    if (port < range.From || port > range.To) continue;
    attributes.Merge(enrich::Attributes(range.Attributes));
    // Only the narrowest matching range contributes; wider ones do not fill in names it lacks.
    break;
  }
  if (const auto exact = ports_.find(port); exact != ports_.end()) {
    attributes.Merge(enrich::Attributes(exact->second));
  }
}

Result<UserDefinedIPStore::Table> UserDefinedIPStore::Read(const std::string& path) {
  ASSIGN_OR_RETURN(const auto entries, base::ReadFile(path).and_then(enrich::ParseMapping));
  Table table;
  for (const auto& [key, ports] : entries) {
    // One entry with unreadable applications fails the whole file.
    ASSIGN_OR_RETURN(Applications applications, ReadApplications(ports));
    table.Add(key, PortMappings(std::move(applications)));
  }
  return table;
}

Result<> UserDefinedIPStore::Load(const std::string& path) {
  Result<Table> table = Read(path);
  if (!table) return Fail("error reading file '{}' - {}", path, table.error());
  table_.Store(std::make_shared<const Table>(std::move(*table)));
  return {};
}

enrich::Attributes UserDefinedIPStore::Fetch(std::string_view ip, uint16_t port) const {
  const auto table = table_.Load();
  const Table::Matches matches = table->Find(ip);
  enrich::Attributes attributes;
  for (const PortMappings* const ports : {matches.Network, matches.Range, matches.Exact}) {
    if (ports) ports->AddTo(attributes, port);
  }
  return attributes;
}

}  // namespace marrowgate::enrichapp
