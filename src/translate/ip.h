/*
 * Declares the translators for addresses and for IP and link-layer header fields, and pairs them
 * with element codes in a constexpr table. A typed translator goes through On to fit a row, while
 * one that takes the element itself stands bare.
 */
#pragma once

#include "translate/row.h"

// Addresses, and the fields of IP and link-layer headers.
namespace marrowgate::translate {

Translator ipAddrNotZero, ipAddrNoVersion;
AddressTranslator ipAddr, ipAddrString, ipAddrStringNotZero, ipAddrStringNoSuffix,
    ipAddrStringNoSuffixNotZero;
TextTranslator ipAddrFromString;
UintTranslator ipSubnetMaskSize, ipVersion, ipTos, ipDscp, ipFragOffset, ipV4Ihl, multicastBits;
BytesTranslator ieeePbbServiceInstanceTag;

// The string given to Copy names the field to write; without one the value goes under the
// element's own name.
inline constexpr Row kIpRows[] = {
    {237, Copy<"addr">},  // ieeeMacAddr
    {238, On<ieeePbbServiceInstanceTag>},
    {240, Copy<"addr">},  // ieee80211Bssid
    {318, On<ipAddr>},
    {319, ipAddrNotZero},
    {320, On<ipAddrString>},
    {321, On<ipAddrStringNotZero>},
    {322, On<ipAddrStringNoSuffix>},
    {323, On<ipAddrStringNoSuffixNotZero>},
    {324, ipAddrNoVersion},
    {325, On<ipAddrFromString>},
    {326, On<ipSubnetMaskSize>},
    {327, Copy<"ip.subnet.prefix">},
    {328, On<ipVersion>},
    {329, On<ipTos>},
    {330, On<ipDscp>},
    {335, On<ipFragOffset>},
    {336, On<ipV4Ihl>},
    {339, Copy<>},  // ipV6FlowLabel
    {400, On<multicastBits>},
    {466, Copy<"untunnel_ip.addr">},
};

}  // namespace marrowgate::translate
