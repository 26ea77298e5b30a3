/*
 * Checks the mapping from attributes to fields with a table of cases. Each case lists the
 * attributes of one address and the whole expected answer as text, so an extra field fails it as
 * surely as a missing one. The threat types are the same for all cases.
 */
#include "enrich/grisolet/mapping.h"

#include <gtest/gtest.h>

#include "testkit/fields_text.h"

namespace marrowgate::grisolet {
namespace {

using namespace ipdb;

// An empty prefix text gives an attribute that the mapping must ignore. The organisation is "O",
// so number 1 is labelled "O (1)".
Attr AsAt(const char* prefix, uint32_t number) {
  return {As{base::IPPrefix::Parse(prefix), number, "O"}};
}
// The feed is left unset, and shows as "unknown".
Attr Threat(const char* type, int32_t risk, int32_t confidence) {
  return {ThreatEvent{.ThreatTypeName = type, .RiskScore = risk, .ConfidenceScore = confidence}};
}

TEST(MapAttrs, GivesTheFieldsOfEachKind) {
  struct Case {
    std::vector<Attr> Attrs;
    std::string_view Fields;
    const char* Ip = "198.51.0.7";
    AsPrefixPrecision Precision = AsPrefixPrecision::Exact;
  };
  // Shared by two cases that differ only in the order of their prefixes.
  const std::string_view narrowest =
      "{'as.asn':2,'as.label':'O (2)','as.org':'O','ip.subnet.cidr':'198.51.0.0/24'}";
  const Case cases[] = {
      {{{App{"a", "b", "c"}}, {App{"d", "", "f"}}, {App{"", "h"}}},
       "{'app.category.name':['b'],'app.name':['a','d'],'app.subcategory.name':['c']}"},
      {{{App{"hidden"}}},
       "{'app.category.name':['IT Operations'],'app.name':['Yandex "
       "DNS'],'app.subcategory.name':['IPAM']}",
       "2a02:6b8::feed:ff"},
      {{{Cloud{"a", "", "c"}}, {Cloud{"", "e", "f"}}},
       "{'cloud.provider.name':['a'],'cloud.service.name':['c']}"},
      {{{Proxy{"P"}}, Threat("scan", 2, 5)},
       "{'mitre.attack.matrix.name':['Enterprise'],'mitre.attack.sub_technique.name':['External "
       "Proxy'],"
       "'mitre.attack.tactic.name':['Defense "
       "Evasion','Recon'],'mitre.attack.technique.name':['Proxy and Tunneling'],"
       "'sec.threat.confidence.score':[3,5],'sec.threat.feed.name':['marrowgate','unknown'],"
       "'sec.threat.name':['P','Scan'],'sec.threat.risk.score':[3,2],'sec.threat.score':[9,10]}"},
      {{Threat("bare", 0, 5)}, "{'sec.threat.feed.name':['unknown'],'sec.threat.name':['Bare']}"},
      {{Threat("bare", 65536, 65537)},
       "{'sec.threat.confidence.score':[65537],'sec.threat.feed.name':['unknown'],'sec.threat.name'"
       ":['Bare'],"
       "'sec.threat.risk.score':[65536],'sec.threat.score':[65536]}"},
      {{Threat("missing", 1, 1),
        Threat("nameless", 1, 1),
        {Proxy{}},
        AsAt("0.0.0.0/0", 1),
        AsAt("198.51.0.0/24", 0),
        AsAt("", 1)},
       "{}"},
      {{AsAt("198.51.0.0/16", 1), AsAt("198.51.0.0/24", 2)}, narrowest},
      {{AsAt("198.51.0.0/24", 2), AsAt("198.51.0.0/16", 1)}, narrowest},
      {{AsAt("198.51.0.0/16", 1), AsAt("198.51.0.0/24", 2)},
       "{'as.asn':[1,2],'as.label':['O (1)','O "
       "(2)'],'as.org':['O','O'],'ip.subnet.cidr':['198.51.0.0/16','198.51.0.0/24']}",
       "198.51.0.7",
       AsPrefixPrecision::All},
  };
  // "nameless" is found but has an empty name, while "missing" is not in the map: two separate
  // paths to no fields.
  const ThreatTypes types = {
      {"scan", {.Name = "Scan", .Tactic = "Recon"}}, {"bare", {"Bare"}}, {"nameless", {}}};
  for (const auto& [list, fields, ip, precision] : cases) {
    IntelligenceDB::Attrs attrs;
    // The running number gives each attribute its own key, so emplace drops none, not even equal
    // ones.
    for (const Attr& attr : list) attrs.emplace(std::to_string(attrs.size()), attr);
    EXPECT_EQ(testkit::FieldsText(MapAttrs(ip, attrs, types, precision)), fields);
  }
}

}  // namespace
}  // namespace marrowgate::grisolet
