/*
 * Lists, for each kind of record, the component rows that its index template is composed of. The
 * word lists are expanded by Append into rows, and the set functions choose the runs by schema and
 * time-series mode. Order matters, since the engine lets a later component override an earlier
 * one. BodyPath derives the file from the row, so a new word needs a body under the matching name,
 * or generating the templates fails.
 */
#include "outputs/search/templates/component_sets.h"

#include <algorithm>

#include "base/text.h"

namespace marrowgate::templates {
namespace {

// Adjacent literals are joined as they are, so a blank must stand at each seam. Without it "rtp"
// and "rtsp" would become one word.
constexpr std::string_view kFlowGroups =
    "acl ah app arp as audio bgp cloud coap device dhcp dicom dlms dnp3 dns email embed_icmp "
    "encap epp esp ethernet evb event fc flow ftp geneve geo goose gre gtp host http icmp iec104 "
    "ifa igmp imap infiniband ip ipsec iscsi l2 l4 l7 llc mcast media mef mobile mpls mptcp nat "
    "netif nfs nsh ntp openflow origin os ospf pim pop3 ppp pppoe proc pwire quic radius rtcp rtp"
    " rtsp sec sflow sip slp smb smtp snap ssdp ssh subscriber system tcp tds tftp tls tunnel udp"
    " user video vlan vpn vrf vxlan w3c wifi";

// Their rows name no schema, as in "flow-cisco-2.5", so both schemas share them.
constexpr std::string_view kFlowVendors =
    "a10 allegro antrea aws azure barracuda broadcom cace cert cesnet cisco cognitix marrowgate "
    "ericsson extreme f5 fastip flowmon iana inria iptables ixia pelmora lancope masaryk memcache"
    " mitre msexch mysql netquest netscaler niagra nokia ntop corvella pensando pgsql pmacct "
    "redsocks riverbed sandvine sonicwall streamcore harlune uninett velocloud versa viptela "
    "vmware ziften";

constexpr std::string_view kFlowTelemetryGroups =
    "app arp audio bgp cpu device dhcp disk fan flow host http icmp ip jvm kernel lldp mem netif "
    "openflow origin os radius record sflow slow_path snmp system tcp temperature udp units virt "
    "vlan";

constexpr std::string_view kTelemetryVendors =
    "allegro broadcom calix marrowgate memcache netquest nvidia openvswitch sonicwall";

// Used for telemetry, SNMP and path records. Flows have a longer list of their own in FlowSet.
constexpr std::string_view kEcsFieldSets = "agent ecs event host";
constexpr std::string_view kEcsVersion = "8.0";

/// A run of rows "<Stem>-<word>-<Version>". Each list holds words between blanks.
struct Run {
  std::string_view Stem;
  std::string_view Words;
  std::string_view Version = "2.5";
  // Words to skip, so that a schema can reuse a long list without the groups it replaces.
  std::string_view Without = "";
  // Words with a separate time-series body. They count only when Append is called for time series.
  std::string_view WithTsdsForm = "";
};

// Compares whole words: "ip" is not found in a list that holds only "ipsec".
bool Lists(std::string_view words, std::string_view word) {
  return std::ranges::count(base::Split(words, ' '), word) > 0;
}

// For the stem "flow-norix" in time-series mode, "app" gives "flow-norix-app-2.5-tsds", while
// "acl", which has no such form, gives "flow-norix-acl-2.5".
void Append(ComponentSet& set, const Run& run, bool tsds = false) {
  for (const std::string_view word : base::Split(run.Words, ' ')) {
    if (Lists(run.Without, word)) continue;
    set.push_back(fmt::format("{}-{}-{}{}", run.Stem, word, run.Version,
                              tsds && Lists(run.WithTsdsForm, word) ? "-tsds" : ""));
  }
}

}  // namespace

ComponentSet FlowSet(SchemaType schema, bool tsds) {
  ComponentSet set;
  // Stands first here, so the rows after it can override its settings.
  if (tsds) set.emplace_back(kTsdsRow);
  Run norix{.Stem = "flow-norix", .Words = kFlowGroups, .WithTsdsForm = "app flow l4 system"};
  if (schema == SchemaType::Ecs) {
    Append(set,
           {.Stem = "flow-ecs",
            .Words =
                "agent client destination ecs event group host network observer server source user",
            .Version = kEcsVersion,
            .WithTsdsForm = "client destination host network observer server source"},
           tsds);
    Append(set,
           {.Stem = "flow-ecs-norix", .Words = "app flow ip l4 user", .WithTsdsForm = "flow l4"},
           tsds);
    // These groups have already come in another form: app, flow, ip, l4 and user from the run
    // above, event and host from the one before it. Leaving one in would put the Norix form on top
    // of it.
    norix.Without = "app event flow host ip l4 user";
  }
  Append(set, norix, tsds);
  Append(set, {"flow", kFlowVendors});
  return set;
}

ComponentSet FlowTelemetrySet(SchemaType schema) {
  ComponentSet set;
  Run norix{"telemetry-norix", kFlowTelemetryGroups};
  if (schema == SchemaType::Ecs) {
    Append(set, {"telemetry-ecs", kEcsFieldSets, kEcsVersion});
    Append(set, {"telemetry-ecs-norix", "flow"});
    // Replaced by the rows above: flow by "telemetry-ecs-norix-flow-2.5", host by
    // "telemetry-ecs-host-8.0".
    norix.Without = "flow host";
  }
  Append(set, norix);
  Append(set, {"telemetry", kTelemetryVendors});
  return set;
}

ComponentSet SnmpTelemetrySet(SchemaType schema, bool tsds) {
  ComponentSet set;
  if (schema == SchemaType::Ecs) Append(set, {"telemetry-ecs", kEcsFieldSets, kEcsVersion});
  Append(set,
         {.Stem = "telemetry-norix", .Words = "record snmp system rndtrip", .WithTsdsForm = "snmp"},
         tsds);
  // Comes last, so what is made from the object definitions overrides the fixed rows.
  set.emplace_back(kGeneratedRow);
  return set;
}

// The schema only adds rows: Ecs puts five in front of those that both schemas share.
ComponentSet PathSet(SchemaType schema) {
  ComponentSet set;
  if (schema == SchemaType::Ecs) {
    Append(set, {"path-ecs", kEcsFieldSets, kEcsVersion});
    Append(set, {"path-ecs-norix", "flow"});
  }
  Append(set, {"path-norix", "app flow hop ifa l2 l4 sec system"});
  Append(set, {"path", "marrowgate"});
  return set;
}

// Takes no schema, so the same six rows serve both.
ComponentSet LogSet() {
  ComponentSet set;
  Append(set, {"log-norix", "event object origin record system"});
  Append(set, {"log", "marrowgate"});
  return set;
}

// The time-series row replaces the plain one, and the common row follows it, so here the common
// settings have the last word.
ComponentSet MetricSet(bool tsds) {
  if (tsds) return {"metric-prometheus-2.5-tsds", std::string(kTsdsRow)};
  return {"metric-prometheus-2.5"};
}

}  // namespace marrowgate::templates
