/*
 * Turns entity structs into JSON and fills them from YAML, driven by one table per struct that
 * pairs each written key with a member pointer. FromYaml and ToJson pick a branch at compile time
 * by the type in hand and call themselves for list items, map values and members, down to scalars
 * or a V3Credential, which converts itself. Both walk the same tables through ForEachKey, so one
 * new row serves reading and writing. The templates are defined here, so other sources link to the
 * instantiations at the end.
 */
#include "snmp/def/codec.h"

#include <concepts>
#include <tuple>

#include "snmp/def/definitions.h"

namespace marrowgate::def {
namespace {

namespace json = boost::json;

template <typename Model, typename T>
struct Key {
  constexpr Key(std::string_view name, T Model::*member) : Name(name), Member(member) {}

  std::string_view Name;
  T Model::*Member;
};

// A struct without a table of its own gets this empty one. It still compiles, but none of its
// members are read and it is written as {}.
template <typename Model>
constexpr std::tuple<> kKeys;

// The order of the rows is the order of the keys in the JSON, and it decides which of several bad
// values is reported.
template <>
constexpr std::tuple kKeys<Device>{
    Key("ip", &Device::IP),
    Key("port", &Device::Port),
    Key("timeout", &Device::Timeout),
    Key("retries", &Device::Retries),
    Key("exponential_timeout", &Device::ExponentialTimeout),
    Key("version", &Device::Version),
    Key("communities", &Device::Communities),
    Key("device_groups", &Device::DeviceGroups),
    Key("poll_interval", &Device::PollInterval),
    Key("poll_intervals", &Device::PollIntervals),
    Key("max_oids", &Device::MaxOIDs),
    Key("v3_credentials", &Device::V3Credentials),
    Key("max_repetitions", &Device::MaxRepetitions),
    Key("max_concurrent_polls", &Device::MaxConcurrentPolls),
    Key("cisco_qos_enabled", &Device::CiscoQosEnabled),
};

template <>
constexpr std::tuple kKeys<DeviceGroup>{Key("object_groups", &DeviceGroup::ObjectGroups)};

template <>
constexpr std::tuple kKeys<ObjectGroup>{Key("objects", &ObjectGroup::Objects)};

template <>
constexpr std::tuple kKeys<ObjectType>{Key("poll_interval", &ObjectType::PollInterval)};

template <>
constexpr std::tuple kKeys<Object>{
    Key("mib", &Object::Mib),
    Key("object", &Object::ObjectName),
    Key("type", &Object::Type),
    Key("index", &Object::Index),
    Key("augments", &Object::Augments),
    Key("discovery_attribute", &Object::DiscoveryAttribute),
    Key("attributes", &Object::Attributes),
};

template <>
constexpr std::tuple kKeys<ObjectIndex>{
    Key("type", &ObjectIndex::Type),
    Key("oid", &ObjectIndex::Oid),
    Key("name", &ObjectIndex::Name),
    Key("syntax", &ObjectIndex::Syntax),
};

template <>
constexpr std::tuple kKeys<ObjectAttribute>{
    Key("oid", &ObjectAttribute::Oid),
    Key("tag", &ObjectAttribute::Tag),
    Key("name", &ObjectAttribute::Name),
    Key("syntax", &ObjectAttribute::Syntax),
    Key("semantic", &ObjectAttribute::Semantic),
    Key("metric", &ObjectAttribute::Metric),
    Key("rediscover", &ObjectAttribute::Rediscover),
    Key("overrides", &ObjectAttribute::Overrides),
};

template <>
constexpr std::tuple kKeys<ObjectAttributeOverride>{
    Key("object", &ObjectAttributeOverride::Object),
    Key("attribute", &ObjectAttributeOverride::Attribute),
};

template <typename T, template <typename...> typename Template>
constexpr bool kIs = false;
template <typename... Arguments, template <typename...> typename Template>
constexpr bool kIs<Template<Arguments...>, Template> = true;

/// Calls `visit(name, member)` for every key of a model.
template <typename Model, typename Visit>
void ForEachKey(Model& model, Visit visit) {
  std::apply([&](const auto&... key) { (visit(key.Name, model.*key.Member), ...); },
             kKeys<std::remove_const_t<Model>>);
}

// Tests the JSON form, so a nested struct whose members were all left out counts as zero too,
// being {} by then. A list that is present but empty gives [] and is left out just like an absent
// one.
bool IsZero(const json::value& value) {
  return value.is_null() || value == false || value == 0 || value == "" || value == json::array() ||
         value == json::object();
}

}  // namespace

template <typename T>
Result<> FromYaml(const base::Yaml& node, T& out) {
  // The test for bool has to precede std::integral, which bool satisfies too. V3Credential has to
  // precede the last branch, which takes whatever is left for a struct with a table.
  if constexpr (std::same_as<T, std::string>) {
    ASSIGN_OR_RETURN(out, node.AsText());
  } else if constexpr (std::same_as<T, bool>) {
    ASSIGN_OR_RETURN(out, node.AsBool());
  } else if constexpr (std::integral<T>) {
    // The member's type sets the range, so 70000 is an error for the 16-bit port.
    ASSIGN_OR_RETURN(out, node.AsInteger<T>());
  } else if constexpr (std::same_as<T, V3Credential>) {
    ASSIGN_OR_RETURN(out, V3Credential::FromYaml(node));
  } else if constexpr (kIs<T, std::optional>) {
    // Null leaves a fresh optional disengaged, while [] engages it with an empty list. Inheritance
    // in definitions.cpp depends on that difference.
    if (!node.IsNull()) return FromYaml(node, out.emplace());
  } else if constexpr (kIs<T, std::vector>) {
    ASSIGN_OR_RETURN(const auto items, node.AsSequence());
    for (const base::Yaml& item : items) RETURN_IF_ERROR(FromYaml(item, out.emplace_back()));
  } else if constexpr (kIs<T, std::map>) {
    ASSIGN_OR_RETURN(const auto entries, node.AsMapping());
    for (const auto& [key, value] : entries) {
      // The map key joins the error's path here. List items add nothing, so an error inside a list
      // names the list but not the position.
      RETURN_IF_ERROR(FromYaml(value, out[key.Text()]), "{}", key.Text());
    }
  } else {
    RETURN_IF_ERROR(node.AsMapping());
    Result<> outcome;
    ForEachKey(out, [&](std::string_view name, auto& member) {
      // ForEachKey cannot stop early. Without this test, a later key that reads well would
      // overwrite the error of an earlier one.
      if (!outcome) return;
      outcome = FromYaml(node[name], member);
      if (!outcome) outcome = Wrap(outcome.error(), "{}", name);
    });
    return outcome;
  }
  return {};
}

template <typename T>
json::value ToJson(const T& in) {
  if constexpr (std::same_as<T, std::string> || std::integral<T>) {
    return json::value(in);
  } else if constexpr (std::same_as<T, V3Credential>) {
    return in.ToJson();
  } else if constexpr (kIs<T, std::optional>) {
    return in ? ToJson(*in) : json::value();
  } else if constexpr (kIs<T, std::vector>) {
    json::array items;
    for (const auto& item : in) items.push_back(ToJson(item));
    return items;
  } else if constexpr (kIs<T, std::map>) {
    json::object entries;
    // Zero values stay in maps and lists, because only struct members pass through IsZero: {a: 0}
    // is written as {"a":0}.
    for (const auto& [key, value] : in) entries[key] = ToJson(value);
    return entries;
  } else {
    json::object members;
    ForEachKey(in, [&](std::string_view name, const auto& member) {
      if (json::value value = ToJson(member); !IsZero(value)) members[name] = std::move(value);
    });
    return members;
  }
}

// A kind that another source file converts needs its line here, or the program does not link.
// Nested types such as ObjectIndex are instantiated through these.
template Result<> FromYaml(const base::Yaml&, Device&);
template Result<> FromYaml(const base::Yaml&, DeviceGroup&);
template Result<> FromYaml(const base::Yaml&, Object&);
template Result<> FromYaml(const base::Yaml&, ObjectGroup&);
template Result<> FromYaml(const base::Yaml&, ObjectType&);
template json::value ToJson(const Device&);
template json::value ToJson(const Object&);

}  // namespace marrowgate::def
