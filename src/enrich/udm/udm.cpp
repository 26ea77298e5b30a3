/*
 * Turns a record into YAML and back, and into attributes that map each context to a value. The
 * attributes of several records are then combined on three levels: Merge goes through the fields,
 * MergeContexts through the contexts of one field, and MergeValues decides between two values. On
 * each level the first argument is the one that takes precedence, so callers must merge from the
 * most specific record to the broadest.
 */
#include "enrich/udm/udm.h"

#include <algorithm>

namespace marrowgate::udm {
namespace {

using base::Yaml;
using jzdata::Value;

Yaml ListOf(const std::vector<std::string>& texts) {
  std::vector<Yaml> items;
  for (const std::string& text : texts) items.push_back(Yaml::FromText(text));
  return Yaml::FromItems(std::move(items));
}

// Null, "", 0 and false count as empty and give way to the later value. Two text lists are united
// in order, so ["a", "b"] and ["b", "c"] give ["a", "b", "c"]. In any other pairing the earlier
// value stays as it is.
Value MergeValues(const Value& earlier, const Value& later) {
  if (earlier.IsNull() || earlier == Value("") || earlier == Value(0) || earlier == Value(false)) {
    return later;
  }
  if (earlier.GetKind() != Value::Kind::TextList || later.GetKind() != Value::Kind::TextList) {
    return earlier;
  }
  std::vector<Value> united(earlier.Items().begin(), earlier.Items().end());
  for (const Value& tag : later.Items()) {
    if (std::ranges::find(united, tag) == united.end()) united.push_back(tag);
  }
  return Value::TextList(std::move(united));
}

Value MergeContexts(const Value& earlier, const Value& later) {
  std::vector<jzdata::Member> members(earlier.Members().begin(), earlier.Members().end());
  for (const auto& [context, value] : later.Members()) {
    const Value* known = enrich::InContext(earlier, context);
    // A context known to both sides is pushed again with its merged value, behind the copied
    // member. The merge counts on the later of the two standing.
    members.push_back({context, known ? MergeValues(*known, value) : value});
  }
  return Value::Map(std::move(members));
}

}  // namespace

Result<UDM> UDM::FromYaml(const Yaml& node) {
  // Only checks the kind of the node, before its keys are looked up; the mapping itself is not
  // used.
  RETURN_IF_ERROR(node.AsMapping());
  UDM udm;
  ASSIGN_OR_RETURN(udm.Name, node["name"].AsText());
  ASSIGN_OR_RETURN(udm.Contexts, node["contexts"].AsTextList());
  ASSIGN_OR_RETURN(udm.Tags, node["tags"].AsTextList());
  ASSIGN_OR_RETURN(udm.Vlan, node["vlan"].AsInteger<uint64_t>());
  ASSIGN_OR_RETURN(udm.Internal, node["internal"].AsBool());
  ASSIGN_OR_RETURN(udm.Metadata, enrich::ReadMapping(node["metadata"]));
  return udm;
}

// Values equal to the defaults are left out, so a record with nothing set gives an empty mapping.
// The order of the entries is fixed by the calls below.
Yaml UDM::ToYaml() const {
  std::vector<base::YamlEntry> metadata;
  for (const auto& [name, value] : Metadata) metadata.push_back({Yaml::FromText(name), value});

  std::vector<base::YamlEntry> entries;
  const auto add = [&](const char* key, Yaml value) {
    entries.push_back({Yaml::FromText(key), std::move(value)});
  };
  if (!Name.empty()) add("name", Yaml::FromText(Name));
  if (!Contexts.empty()) add("contexts", ListOf(Contexts));
  if (!Tags.empty()) add("tags", ListOf(Tags));
  // Written plain, as is the flag below, so that YAML reads a number and a boolean and not texts.
  if (Vlan != 0) add("vlan", Yaml::FromPlain(std::to_string(Vlan)));
  if (Internal) add("internal", Yaml::FromPlain("true"));
  if (!Metadata.empty()) add("metadata", Yaml::FromEntries(std::move(metadata)));
  return Yaml::FromEntries(std::move(entries));
}

// Zero, false and empty mean unset. A record therefore cannot state that an address is not
// internal: its false is left out, and a broader entry's true comes through the merge.
Value UDM::GetValue(std::string_view field) const {
  if (field == "ip.subnet.name" && !Name.empty()) return Name;
  if (field == "ip.subnet.tags" && !Tags.empty())
    return Value::TextList({Tags.begin(), Tags.end()});
  if (field == "vlan.tag.id" && Vlan != 0) return Vlan;
  if (field == "isInternal" && Internal) return true;
  return {};
}

enrich::Attributes UDM::ToContextMap() const {
  std::vector<std::string> contexts = Contexts;
  if (contexts.empty()) contexts = {"other", "endpoint", "system"};
  // {"endpoint", "exporter"} becomes {"endpoint", "system"}. The change is made to a copy, so the
  // record keeps the name that the user gave.
  if (const auto alias = std::ranges::find(contexts, "exporter"); alias != contexts.end()) {
    *alias = "system";
  }

  enrich::Attributes attributes;
  // Gives every context the same value. Differences between contexts arise only when the maps of
  // several records are merged.
  const auto set = [&](std::string_view field, const Value& value) {
    std::vector<jzdata::Member> members;
    for (const std::string& context : contexts) members.push_back({context, value});
    attributes.Set(jzdata::FieldName::Intern(field), Value::Map(std::move(members)));
  };
  for (const char* field : {"ip.subnet.name", "ip.subnet.tags", "vlan.tag.id", "isInternal"}) {
    if (const Value value = GetValue(field); !value.IsNull()) set(field, value);
  }
  // Runs after the four fixed fields, so a metadata key with the name of one of them replaces its
  // value.
  for (const auto& [field, value] : Metadata) set(field, enrich::ValueFromYaml(value));
  return attributes;
}

// A listed field is taken even if it is empty in `other`, which is how a value gets cleared.
// Unknown names are ignored.
void UDM::UpdateFields(const UDM& other, std::span<const std::string> fields) {
  for (const std::string& field : fields) {
    if (field == "name") Name = other.Name;
    if (field == "tags") Tags = other.Tags;
    if (field == "vlan") Vlan = other.Vlan;
    if (field == "internal") Internal = other.Internal;
    if (field == "metadata") Metadata = other.Metadata;
    if (field == "contexts")
      Contexts.insert(Contexts.end(), other.Contexts.begin(), other.Contexts.end());
  }
}

// With {system: "a"} as the specific value and {system: "b", endpoint: "b"} as the broader one,
// system keeps "a" and endpoint becomes "b". A field that only the broader map has is taken whole.
// The two arguments must be different objects, because one is changed while the other is walked.
void Merge(enrich::Attributes& specific, const enrich::Attributes& broader) {
  for (const auto& [field, value] : broader.Interned()) {
    const Value* known = specific.Find(field);
    specific.Set(field, known ? MergeContexts(*known, value) : value);
  }
}

}  // namespace marrowgate::udm
