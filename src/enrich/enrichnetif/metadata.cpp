/*
 * Turns the user's YAML file into a table of attributes by exporter and ifIndex. Open hands a
 * parsing callback to the file holder; the callback runs ReadExporters, which calls ReadInterface
 * for each interface. Structural errors reject the whole text, while a bad address, an empty
 * interface or a metadata value of the wrong kind is only logged and skipped.
 */
#include "enrich/enrichnetif/metadata.h"

#include "base/text.h"
#include "enrich/yaml_mapping.h"

namespace marrowgate::enrichnetif {
namespace {

using enrich::Attributes;
using jzdata::FieldName;
using jzdata::Value;

struct Key {
  std::string_view InFile;
  std::string_view Attribute;
};

constexpr Key kTexts[] = {{"ifName", "name"}, {"ifDescr", "descr"}, {"ifAlias", "alias"}};
constexpr Key kNumbers[] = {{"ifType", "type.id"},
                            {"ifSpeed", "bandwidth.bw"},
                            {"cirIn", "bandwidth.prov.in"},
                            {"cirOut", "bandwidth.prov.out"}};

Result<Attributes> ReadInterface(const logger::Logger& log, const Index& index,
                                 const base::Yaml& entry) {
  RETURN_IF_ERROR(entry.AsMapping());
  Attributes attributes;
  for (const Key& key : kTexts) {
    ASSIGN_OR_RETURN(const std::string text, entry[key.InFile].AsText());
    // A missing key reads as empty text, or as 0 among the numbers below, so neither can be told
    // from an explicit empty value and both set nothing.
    if (!text.empty()) attributes.Set(FieldName::Intern(key.Attribute), text);
  }
  for (const Key& key : kNumbers) {
    ASSIGN_OR_RETURN(const uint64_t number, entry[key.InFile].AsInteger<uint64_t>());
    if (number != 0) attributes.Set(FieldName::Intern(key.Attribute), number);
  }
  ASSIGN_OR_RETURN(const std::vector<std::string> tags, entry["tags"].AsTextList());
  if (!tags.empty()) attributes.Set("tags"_field, Value::TextList({tags.begin(), tags.end()}));
  ASSIGN_OR_RETURN(const bool internal, entry["internal"].AsBool());
  if (internal) attributes.Set("isInternal"_field, true);

  // Read last so that free-form metadata overrides the fixed keys: ifDescr b with metadata descr c
  // gives c.
  ASSIGN_OR_RETURN(const auto metadata, entry["metadata"].AsMapping());
  for (const auto& [name, node] : metadata) {
    if (auto value = InReliedKind(name.Text(), enrich::ValueFromYaml(node))) {
      attributes.Set(FieldName::Intern(name.Text()), std::move(*value));
    } else {
      log.Warn(
          fmt::format("metadata value {} of {} is of the wrong kind", name.Text(), index.String()));
    }
  }
  return attributes;
}

Result<Netifs> ReadExporters(const logger::Logger& log, std::string_view text) {
  ASSIGN_OR_RETURN(const auto exporters, enrich::ParseMapping(text));
  Netifs netifs;
  for (const auto& [ip, node] : exporters) {
    // Checked before the address, so an entry that is no mapping fails the file even under a key
    // that would be skipped.
    ASSIGN_OR_RETURN(const auto interfaces, node.AsMapping());
    if (!base::IPAddress::Parse(ip)) {
      log.Warn(ip + " is not a valid IP address");
      continue;
    }
    for (const auto& [key, entry] : interfaces) {
      const auto ifIndex = base::ParseDecimal<uint64_t>(key.Text());
      if (!ifIndex) return key.Expected("an ifIndex");
      const Index index{ip, *ifIndex};
      ASSIGN_OR_RETURN(Attributes attributes, ReadInterface(log, index, entry));
      if (attributes.Empty()) {
        log.Warn("no metadata values loaded for " + index.String());
      } else {
        // emplace keeps the earlier entry if two keys come to the same index.
        netifs.emplace(index, std::move(attributes));
      }
    }
  }
  return netifs;
}

}  // namespace

Result<> Metadata::Open(const logger::Logger& parent, const FileOptions& options) {
  const logger::Logger log = parent.Named("metadata");
  return file_.Open(log, options, "refreshing file",
                    [log](const std::string& path, std::string_view text) -> Result<Netifs> {
                      ASSIGN_OR_RETURN(Netifs netifs, ReadExporters(log, text),
                                       "Could not parse user-defined metadata values in {}", path);
                      return netifs;
                    });
}

}  // namespace marrowgate::enrichnetif
