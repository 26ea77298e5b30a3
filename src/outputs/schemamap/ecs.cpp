/*
 * Reshapes a flow record's fields into the Elastic Common Schema. Pairs of old and new names are
 * gathered as text, partly from a table that is expanded per endpoint, and `GetECSMap` turns them
 * into interned rules when an `EcsMapping` is built. For a record, `Apply` first sets the constant
 * fields and then runs the rules. The order of the pairs matters: where several sources share a
 * target, the last one present in the record decides. No target is itself a source, so a value
 * moves at most once.
 */
#include "outputs/schemamap/ecs.h"

#include "base/time_text.h"

namespace marrowgate::schemamap {
namespace {

using jzdata::FieldName;
using jzdata::Value;

// A rule before its names are interned. The names are owned strings because the endpoint rows are
// formatted at run time. Rows that leave out the third member get an empty function, and their
// value moves over unchanged.
struct Row {
  std::string Source;
  std::string Target;
  decltype(SchemaMap::Transformation) Transformation;
};

// Endings shared by the four endpoints: the first is put behind "flow.<endpoint>." and the second
// behind the ECS prefix. For "src" and "source", the first pair renames "flow.src.ip.addr" to
// "source.ip".
constexpr std::pair<std::string_view, std::string_view> kEndpointSuffixes[] = {
    {"ip.addr", "ip"},
    {"host.name", "domain"},
    {"l4.port.id", "port"},
    {"mac.addr", "mac"},
    {"nat.ip.addr", "nat.ip"},
    {"nat.l4.port.id", "nat.port"},
    {"as.asn", "as.number"},
    {"as.org", "as.organization.name"},
    {"bytes", "bytes"},
    {"packets", "packets"},
    {"geo.city.name", "geo.city_name"},
    {"geo.country.name", "geo.country_name"},
    {"geo.country.code", "geo.country_iso_code"},
    {"geo.loc.coord", "geo.location"},
    {"host.domain", "registered_domain"},
    {"host.tld", "top_level_domain"},
    {"user.id", "user.id"},
    {"user.name", "user.name"},
    {"user.fullname", "user.full_name"},
    {"user.email", "user.email"},
    {"user.group.id", "user.group.id"},
    {"user.group.name", "user.group.name"},
};

// The rows that belong to no endpoint. `precision` is needed only for "flow.duration", since ECS
// counts "event.duration" in nanoseconds.
std::vector<Row> GeneralRows(base::Duration precision) {
  // Takes `precision` by value because the function lives on in the rules after this call returns.
  // With a precision of one millisecond, 1500 becomes 1500000000. A value that does not read as an
  // unsigned number passes through as it is.
  const auto toNanos = [precision](const Value& value) -> Value {
    const auto ticks = value.AsUint();
    if (!ticks) return value;
    return base::TimeTicksConv(*ticks, precision, std::chrono::nanoseconds(1));
  };
  // Some targets appear twice, and the later row wins: "system.ip.addr" beats
  // "flow.export.ip.addr" for "host.ip", and an "s_tag" beats the plain "tag" for
  // "network.vlan.id". Sorting these rows would change which value is sent.
  return {
      {"flow.export.ip.addr", "host.ip"},
      {"flow.export.host.name", "host.name"},
      {"flow.export.geo.city.name", "host.geo.city_name"},
      {"flow.export.geo.country.name", "host.geo.country_name"},
      {"flow.export.geo.country.code", "host.geo.country_iso_code"},
      {"flow.export.geo.loc.coord", "host.geo.location"},
      {"system.ip.addr", "host.ip"},
      {"system.host.name", "host.name"},
      {"system.geo.city.name", "host.geo.city_name"},
      {"system.geo.country.name", "host.geo.country_name"},
      {"system.geo.country.code", "host.geo.country_iso_code"},
      {"system.geo.loc.coord", "host.geo.location"},
      {"flow.in.netif.index", "observer.ingress.interface.id"},
      {"flow.in.netif.name", "observer.ingress.interface.name"},
      {"flow.in.netif.alias", "observer.ingress.interface.alias"},
      {"flow.out.netif.index", "observer.egress.interface.id"},
      {"flow.out.netif.name", "observer.egress.interface.name"},
      {"flow.out.netif.alias", "observer.egress.interface.alias"},
      {"flow.export.type", "event.dataset"},
      {"flow.export.timestamp", "event.created"},
      {"flow.duration", "event.duration", toNanos},
      {"flow.end.timestamp", "event.end"},
      {"flow.collect.timestamp", "event.ingested"},
      {"flow.end.reason.name", "event.reason"},
      {"flow.seq_num", "event.sequence"},
      {"flow.start.timestamp", "event.start"},
      {"flow.bytes", "network.bytes"},
      {"flow.packets", "network.packets"},
      {"l4.proto.id", "network.iana_number"},
      {"l4.proto.name", "network.transport", Lowercase},
      {"ip.version.name", "network.type", Lowercase},
      {"app.name", "network.application", Lowercase},
      {"flow.community.id", "network.community_id"},
      {"flow.direction.name", "network.direction", Lowercase},
      {"l7.proto.name", "network.protocol", Lowercase},
      {"flow.in.vlan.tag.id", "network.vlan.id"},
      {"flow.in.vlan.tag.name", "network.vlan.name"},
      {"flow.in.vlan.s_tag.id", "network.vlan.id"},
      {"flow.in.vlan.s_tag.name", "network.vlan.name"},
      {"flow.in.vlan.c_tag.id", "network.inner.vlan.id"},
      {"flow.in.vlan.c_tag.name", "network.inner.vlan.name"},
  };
}

}  // namespace

// Puts the rows into the order in which they will be applied, then interns their names, so that
// this is done once and not for every record.
std::vector<SchemaMap> GetECSMap(base::Duration precision) {
  std::vector<Row> rows = GeneralRows(precision);
  const auto addEndpoint = [&](std::string_view endpoint, std::string_view prefix) {
    for (const auto& [source, target] : kEndpointSuffixes) {
      rows.push_back(
          {fmt::format("flow.{}.{}", endpoint, source), fmt::format("{}.{}", prefix, target)});
    }
  };
  // Has to come before the two rows below. A record with both "flow.src.bytes" and "flow.in.bytes"
  // ends up with the latter in "source.bytes", and the same goes for the packets.
  addEndpoint("src", "source");
  rows.push_back({"flow.in.bytes", "source.bytes"});
  rows.push_back({"flow.in.packets", "source.packets"});
  addEndpoint("dst", "destination");
  addEndpoint("client", "client");
  addEndpoint("server", "server");
  rows.push_back({"user.fullname", "user.full_name"});

  std::vector<SchemaMap> rules;
  for (const Row& row : rows) {
    rules.push_back(
        {FieldName::Intern(row.Source), FieldName::Intern(row.Target), row.Transformation});
  }
  return rules;
}

// The constants come first, so a rule that named one of them as its target would override it. None
// does at present.
void EcsMapping::Apply(jzdata::RecordFields& fields) const {
  fields.Set("ecs.version"_field, Value::Static("8.0.0"));
  fields.Set("agent.type"_field, Value::Static("marrowgate-tarnwick-collector"));
  fields.Set("agent.version"_field, version_);
  fields.Set("event.kind"_field, Value::Static("event"));
  fields.Set("event.category"_field, Value::Static("network"));
  fields.Set("event.type"_field, Value::Static("connection"));
  fields.Set("event.outcome"_field, Value::Static("unknown"));
  fields.Set("event.module"_field, Value::Static("flow"));
  ApplySchemaMaps(rules_, fields);
}

}  // namespace marrowgate::schemamap
