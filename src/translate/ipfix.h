/*
 * Declares the translators for packed IPFIX values and binds them to their element codes, with On
 * fitting the byte and integer signatures to the table's common row type.
 */
#pragma once

#include "translate/row.h"

// IPFIX elements that have an inner structure.
namespace marrowgate::translate {

BytesTranslator ipfixAppID;
UintTranslator ipfixAnonymFlags, ipfixBiflowDirection, ipfixForwardingStatus, ipfixLayer2SegmentID,
    ipfixVersion;

inline constexpr Row kIpfixRows[] = {
    {341, On<ipfixAnonymFlags>},     {343, On<ipfixAppID>},
    {344, On<ipfixBiflowDirection>}, {352, On<ipfixForwardingStatus>},
    {357, On<ipfixLayer2SegmentID>}, {367, On<ipfixVersion>},
};

}  // namespace marrowgate::translate
