/*
 * Copies the attributes found for a polled device into a record, mostly renamed to lie under
 * "system.". They come in two lists, one with interned names and one with plain strings, and both
 * go through the same steps: skip by name, pick and check the value, choose the field's name.
 * `FieldValue` decides what is written and `SystemSuffix` where. The host name is settled last, as
 * it depends on what the lists have written.
 */
#include "processors/snmpprocessor/system_attributes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace marrowgate::snmpprocessor {
namespace {

using jzdata::RecordFields;
using jzdata::Value;

constexpr std::string_view kPassedOver[] = {
    "as.asn",      "as.org",          "as.label",        "isInternal",
    "vlan.tag.id", "ip.routed_block", "sec.threat.name", "sec.threat.feed.name"};

constexpr std::string_view kOfTheSystem[] = {
    "host.name",          "geo.tz.name",      "geo.city.name",    "ip.subnet.name",
    "ip.subnet.tags",     "geo.country.code", "geo.country.name", "geo.continent.code",
    "geo.continent.name", "geo.loc.coord"};

bool IsAmong(std::string_view key, std::span<const std::string_view> keys) {
  return std::ranges::find(keys, key) != keys.end();
}

/// The same as `IsAmong(name.Text(), kPassedOver)`, by id.
bool IsPassedOver(jzdata::FieldName name) {
  const auto intern = []<size_t... i>(std::index_sequence<i...>) {
    return std::array{jzdata::FieldName::Intern(kPassedOver[i])...};
  };
  // The list is interned once, on the first call; a second thread that arrives meanwhile waits for
  // it.
  static const auto names = intern(std::make_index_sequence<std::size(kPassedOver)>());
  return std::ranges::find(names, name) != names.end();
}

/// Nothing if the attribute is not to be written. The caller has passed over `kPassedOver`.
std::optional<Value> FieldValue(std::string_view key, const Value& attribute) {
  const Value* value = enrich::InContext(attribute, "system");
  if (!value) return std::nullopt;
  const auto text = value->AsText();
  if (key == "geo.loc.coord" && (!text || text->empty() || text == "0.0,0.0")) return std::nullopt;
  // The leading dot is part of the test, so a bare "ip.addr" is not parsed. A text that does not
  // parse as an address is kept as text, but a value that is no text is dropped.
  if (key.ends_with(".ip.addr")) {
    if (!text) return std::nullopt;
    if (const auto address = base::IPAddress::Parse(*text)) return *address;
  }
  return *value;
}

/// What follows "system." in the field's name, or nothing if the key stands as it is.
std::optional<std::string_view> SystemSuffix(std::string_view key) {
  // ".ip.addr" gives "ip.addr" and so the field "system.ip.addr"; "host.name" is listed and
  // becomes "system.host.name"; a key in neither group keeps its own name.
  if (key.starts_with('.')) return key.substr(1);
  return IsAmong(key, kOfTheSystem) ? std::optional(key) : std::nullopt;
}

}  // namespace

void SetSystemAttributes(const base::IPAddress& address, const enrich::Attributes& attributes,
                         RecordFields& target) {
  if (attributes.Empty()) return;
  for (const auto& [name, attribute] : attributes.Interned()) {
    if (IsPassedOver(name)) continue;
    if (auto value = FieldValue(name.Text(), attribute)) {
      const auto suffix = SystemSuffix(name.Text());
      target.Set(suffix ? "system"_field.Child(*suffix) : name, std::move(*value));
    }
  }
  for (const auto& [key, attribute] : attributes.Owned()) {
    if (IsAmong(key, kPassedOver)) continue;
    if (auto value = FieldValue(key, attribute)) {
      const auto suffix = SystemSuffix(key);
      target.SetOwned(suffix ? "system." + std::string(*suffix) : key, std::move(*value));
    }
  }
  // A host name that was in the target beforehand counts too.
  if (!target.Contains("system.host.name"_field)) {
    char text[base::IPAddress::kMaxTextSize];
    target.Set("system.host.name"_field, std::string_view(text, address.Format(text)));
  }
}

}  // namespace marrowgate::snmpprocessor
