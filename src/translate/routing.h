#pragma once

#include "translate/row.h"

// Autonomous systems, BGP communities, MPLS and pseudowires.
namespace marrowgate::translate {

/// Writes the value of a route distinguisher (RFC 4364) below `name`, as far as its bytes go.
/// Returns whether its type is known.
bool AssignRouteDistinguisher(Element& e, FieldName name, base::ByteView bytes);

Translator ianaAsnHops, bgpCommunities;
UintTranslator ianaAsn, bgpCommunity, mplsLabelStack, pwireCntrlWord;
BytesTranslator mplsIpVpnRouteDist;

inline constexpr Row kRoutingRows[] = {
    {41, On<bgpCommunity>},    {42, bgpCommunities},      {43, Copy<"raw">},  // bgpCommunityList
    {44, Copy<"raw">},                                                        // bgpCommunityExt
    {45, Copy<"raw">},                                                        // bgpCommunityExtList
    {46, Copy<"raw">},                                                        // bgpCommunityLarge
    {47, Copy<"raw">},  // bgpCommunityLargeList
    {209, On<ianaAsn>},        {210, ianaAsnHops},        {395, On<mplsIpVpnRouteDist>},
    {396, On<mplsLabelStack>}, {483, On<pwireCntrlWord>},
};

}  // namespace marrowgate::translate
