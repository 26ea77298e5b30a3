/*
 * Maps a run of element codes to the entity kind that each stands for, with the kind fixed at
 * compile time. A row holds a plain function, so the texts travel as template arguments of
 * calixAid, which hands them on to AssignCalixAid at run time. The last row is no identifier but
 * the length of a measuring bin.
 */
#pragma once

#include <string_view>

#include "translate/row.h"

// Calix's access identifiers (AIDs): a code tells which kind of entity its element names.
namespace marrowgate::translate {

/// Both texts must be static. Without a DHCP version that field is left out.
void AssignCalixAid(Element& e, std::string_view type, std::string_view dhcpVersion);

// Each pair of texts makes a function of its own, which is how a table row without room for
// arguments can carry them. Template arguments also live in static storage, as AssignCalixAid
// requires.
template <Literal kType, Literal kDhcpVersion = "">
void calixAid(Element& e) {
  AssignCalixAid(e, kType, kDhcpVersion);
}

// Takes the element and not a text, because it copies the raw value whatever its kind and only
// then looks for a known spelling.
Translator calixBinDuration;

// Code 54 writes the type "bng-dhcp-pool-bin", the raw value and the version "DHCPv4". Code 56
// passes no version, so it writes the first two only.
inline constexpr Row kCalixRows[] = {
    {51, calixAid<"bgp-stat">},
    {52, calixAid<"bgpv6-stat">},
    {53, calixAid<"bng-arp-bin">},
    {54, calixAid<"bng-dhcp-pool-bin", "DHCPv4">},
    {55, calixAid<"bng-dhcp-server-internal-bin", "DHCPv4">},
    {56, calixAid<"bng-sub-dhcp-bin">},
    {57, calixAid<"bng-dhcpv6-server-internal-bin", "DHCPv6">},
    {58, calixAid<"bng-diameter-bin">},
    {59, calixAid<"bng-gx-bin">},
    {60, calixAid<"bng-policy-mgmt-bin">},
    {61, calixAid<"bng-radius-bin">},
    {62, calixAid<"bng-sub-static-bin">},
    {63, calixAid<"bng-sub-bin">},
    {64, calixAid<"bng-url-redirect-bin">},
    {65, calixAid<"current-sensor">},
    {66, calixAid<"dm-statistics">},
    {67, calixAid<"dhcpv6-pool-bin", "DHCPv6">},
    {68, calixAid<"disk-usage">},
    {69, calixAid<"eth-vlan-monitor">},
    {70, calixAid<"fan">},
    {71, calixAid<"interface-ethernet">},
    {72, calixAid<"interface-lag">},
    {73, calixAid<"ip-igmp-router-stats">},
    {74, calixAid<"lag-vlan-monitor">},
    {75, calixAid<"lldp-agent">},
    {76, calixAid<"lldp-neighbor">},
    {77, calixAid<"lm-av-statistics">},
    {78, calixAid<"lm-statistics">},
    {79, calixAid<"mep-statistic">},
    {80, calixAid<"mip-statistic">},
    {81, calixAid<"mpls-ldp-stat">},
    {82, calixAid<"olt-gemflow-bin">},
    {83, calixAid<"olt-ont-bin">},
    {84, calixAid<"olt-ontpots-bin">},
    {85, calixAid<"olt-ontpots-mgcp-service">},
    {86, calixAid<"olt-ontpots-sip-service">},
    {87, calixAid<"olt-ontrg-bin">},
    {88, calixAid<"olt-onttwdm-bin">},
    {89, calixAid<"olt-ontua-bin">},
    {90, calixAid<"olt-pon-dyn-agg-util-total">},
    {91, calixAid<"pon-optic">},
    {92, calixAid<"pon-util">},
    {93, calixAid<"olt-onteth-total">},
    {94, calixAid<"olt-onteth-bin">},
    {95, calixAid<"evc-cos-stats">},
    {96, calixAid<"evc-stats">},
    {97, calixAid<"olt-ontfb-total">},
    {98, calixAid<"ont-ifstats">},
    {99, calixAid<"ont-igmp-bin">},
    {100, calixAid<"olt-ontpots-total">},
    {101, calixAid<"olt-ontrg-total">},
    {102, calixAid<"ont-status">},
    {103, calixAid<"ospf-stat">},
    {104, calixAid<"pon-igmp-bin">},
    {105, calixAid<"pon-ont-type-util">},
    {106, calixAid<"pon-ont-util">},
    {107, calixAid<"pon-ont-util-total">},
    {108, calixAid<"power-sensor">},
    {109, calixAid<"route-summary-stat">},
    {110, calixAid<"subscriber-flows">},
    {111, calixAid<"sys-info">},
    {112, calixAid<"temperature-sensor">},
    {113, calixAid<"voltage-sensor">},
    {114, calixBinDuration},
};

}  // namespace marrowgate::translate
