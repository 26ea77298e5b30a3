#pragma once

#include "translate/primitives.h"
#include "translate/row.h"

// Single fields of certificates, CoAP, NTP, DLMS, RTCP and TLS.
namespace marrowgate::translate {

TextTranslator asn1Time, asn1GenTime, asn1UtcTime;
UintTranslator coapCode, ntpShortFormat, rtcpFraction, tlsVersion;

inline constexpr Row kSmallProtocolRows[] = {
    {32, On<asn1Time>},      {33, On<asn1GenTime>},     {34, On<asn1UtcTime>},
    {155, On<coapCode>},     {471, On<ntpShortFormat>}, {472, skip},  // obisCodes
    {507, On<rtcpFraction>}, {635, On<tlsVersion>},
};

}  // namespace marrowgate::translate
