/*
 * Renames the fields of one record in place by walking a fixed table of rules from first to last.
 * For each rule the source value is looked up, converted if the rule asks for it, and moved from
 * its old name to the new one. All rules work on the same field set, so table order decides which
 * of two sources with one target remains. A field that no rule names stays as it is.
 */
#include "outputs/splunk/cim.h"

#include "base/text.h"
#include "base/time_text.h"
#include "outputs/schemamap/schema_map.h"

namespace marrowgate::splunk {
namespace {

using jzdata::Value;

// TextOrJoined differs from Joined in two ways: it also takes plain text, and its source field is
// removed even when the value cannot be converted.
enum class Transformation : uint8_t { None, Seconds, IpVersion, TextOrJoined, Joined, Lowercase };

struct Rule {
  jzdata::FieldName Source;
  jzdata::FieldName Target;
  Transformation How = Transformation::None;
};

// Where two rules have one target, the later wins.
std::span<const Rule> Rules() {
  // Order matters for "dvc_ip", "dvc" and "vlan", which have two sources each. With an inbound tag
  // of 10 and an outbound tag of 20, the outbound rule runs second and leaves 20.
  static const Rule rules[] = {
      {"flow.duration"_field, "duration"_field, Transformation::Seconds},
      {"flow.direction.name"_field, "direction"_field},
      {"flow.bytes"_field, "bytes"_field},
      {"flow.in.bytes"_field, "bytes_in"_field},
      {"flow.out.bytes"_field, "bytes_out"_field},
      {"flow.packets"_field, "packets"_field},
      {"flow.in.packets"_field, "packets_in"_field},
      {"flow.out.packets"_field, "packets_out"_field},
      {"flow.export.ip.addr"_field, "dvc_ip"_field},
      {"flow.export.host.name"_field, "dvc"_field},
      {"flow.export.type"_field, "flow_id"_field},
      {"flow.export.sec.zone.name"_field, "dvc_zone"_field},
      {"flow.in.netif.name"_field, "src_interface"_field},
      {"flow.out.netif.name"_field, "dest_interface"_field},
      {"flow.in.vlan.tag.id"_field, "vlan"_field},
      {"flow.out.vlan.tag.id"_field, "vlan"_field},
      {"ip.version.ver"_field, "protocol_version"_field, Transformation::IpVersion},
      {"ip.dscp.name"_field, "tos"_field, Transformation::TextOrJoined},
      {"ip.ttl"_field, "ttl"_field},
      {"icmp.code.name"_field, "icmp_code"_field},
      {"icmp.type.id"_field, "icmp_type"_field},
      {"l4.proto.name"_field, "transport"_field, Transformation::Lowercase},
      {"l4.session.id"_field, "session_id"_field},
      {"tcp.flags.tags"_field, "tcp_flag"_field, Transformation::Joined},
      {"app.name"_field, "app"_field, Transformation::Lowercase},
      {"flow.src.ip.addr"_field, "src_ip"_field},
      {"flow.src.host.name"_field, "src"_field},
      {"flow.src.l4.port.id"_field, "src_port"_field},
      {"flow.src.mac.addr"_field, "src_mac"_field},
      {"flow.src.nat.ip.addr"_field, "src_translated_ip"_field},
      {"flow.src.nat.l4.port.id"_field, "src_translated_port"_field},
      {"flow.src.sec.zone.name"_field, "src_zone"_field},
      {"flow.dst.ip.addr"_field, "dest_ip"_field},
      {"flow.dst.host.name"_field, "dest"_field},
      {"flow.dst.l4.port.id"_field, "dest_port"_field},
      {"flow.dst.mac.addr"_field, "dest_mac"_field},
      {"flow.dst.nat.ip.addr"_field, "dest_translated_ip"_field},
      {"flow.dst.nat.l4.port.id"_field, "dest_translated_port"_field},
      {"flow.dst.sec.zone.name"_field, "dest_zone"_field},
      {"system.ip.addr"_field, "dvc_ip"_field},
      {"system.host.name"_field, "dvc"_field},
      {"user.name"_field, "user"_field},
      {"wifi.version.name"_field, "wifi"_field},
      {"wifi.ssid"_field, "ssid"_field},
      {"wifi.channel"_field, "channel"_field},
  };
  return rules;
}

std::optional<Value> Joined(const Value& value) {
  // Nothing for another kind of value, but an empty list gives an empty text, so "tcp_flag" is
  // then present and empty.
  if (value.GetKind() != Value::Kind::TextList) return {};
  std::vector<std::string_view> texts;
  for (const Value& item : value.Items()) texts.push_back(item.AsText().value_or(""));
  return base::Join(texts, ",");
}

// Gives nothing for a value of a kind that the transformation does not take.
std::optional<Value> Transform(Transformation how, const Value& value, base::Duration precision) {
  switch (how) {
    case Transformation::Seconds:
      if (!value.AsUint()) return {};
      // Rounds to the nearest second: with a precision of one millisecond, 1499 gives 1 and 1500
      // gives 2.
      return base::TimeTicksConv(*value.AsUint(), precision, std::chrono::seconds(1));
    case Transformation::TextOrJoined: return value.AsText() ? value : Joined(value);
    case Transformation::Joined: return Joined(value);
    case Transformation::Lowercase: return schemamap::Lowercase(value);
    // None and IpVersion keep the value as it is; the extra field of IpVersion is set by the
    // caller.
    default: return value;
  }
}

}  // namespace

void ApplyCIMMapping(jzdata::RecordFields& fields, base::Duration precision) {
  for (const Rule& rule : Rules()) {
    const Value* source = fields.Find(rule.Source);
    // A null stays under its old name and does not overwrite what an earlier rule put in the
    // target.
    if (!source || source->IsNull()) continue;
    // The source points into the field set, so the new value must be complete before the old field
    // is erased.
    std::optional<Value> mapped = Transform(rule.How, *source, precision);
    // A value that cannot be converted normally stays under its old name, as "flow.duration" does
    // with the text "soon". A numeric "ip.dscp.name" disappears instead.
    if (mapped || rule.How == Transformation::TextOrJoined) fields.Erase(rule.Source);
    if (mapped) fields.Set(rule.Target, std::move(*mapped));
    if (rule.How == Transformation::IpVersion) fields.Set("protocol"_field, Value::Static("ip"));
  }
}

}  // namespace marrowgate::splunk
