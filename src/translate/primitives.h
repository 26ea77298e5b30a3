/*
 * Declares the general-purpose translators that are not tied to a protocol and binds them to their
 * codes. Several codes may share one translator, as the skipped SNMP enumerations do.
 */
#pragma once

#include "translate/row.h"

namespace marrowgate::translate {

Translator skip;
BytesTranslator octetsHex, octetsHexNotEmpty, uuid;
TextTranslator stringNotDash, stringNotEmpty;
UintTranslator uintNotZero, uintNot255;

// Copy without a name writes the raw value under the element's own name.
inline constexpr Translator* none = Copy<>;

inline constexpr Row kPrimitiveRows[] = {
    {0, skip},
    {1, none},
    {2, On<octetsHex>},
    {3, On<octetsHexNotEmpty>},
    {4, On<stringNotDash>},
    {5, On<stringNotEmpty>},
    {6, On<uintNotZero>},
    {7, On<uintNot255>},
    {8, On<uuid>},
    {223, none},
    {255, none},

    // SNMP enumerations, which the SNMP processor replaces by other elements.
    {587, skip},
    {588, skip},
    {590, skip},
    {591, skip},
    {592, skip},
    {593, skip},
    {594, skip},
    {595, skip},
    {596, skip},
    {597, skip},
};

}  // namespace marrowgate::translate
