/*
 * Maps the codes of SNMP base types and textual conventions to translators, most of them instances
 * of a few templates. Number binds a normalising function to its rule for zero, and UnsignedEnum
 * writes an identifier and its name. The table is also data for WritesUnchanged, which looks up a
 * code here and compares the function it finds.
 */
#pragma once

#include "netenum/netenum.h"
#include "translate/numbers.h"
#include "translate/primitives.h"
#include "translate/row.h"

// The base types of SNMPv2-SMI and the textual conventions of the IETF's MIBs.
namespace marrowgate::translate {

// Turns a function of two arguments into one that a row can hold. Each combination is a separate
// function, and WritesUnchanged relies on that to tell a plain number from one that skips zero.
template <void kNormalise(Element&, Skip), Skip kSkip = Skip::Nothing>
void Number(Element& e) {
  kNormalise(e, kSkip);
}

/// An enumeration that reads integers only, and whose identifier is unsigned.
template <EnumLookup kLookup, Literal kKey = "id", Literal kName = "name">
void UnsignedEnum(Element& e) {
  // The raw value is overwritten with its unsigned form before the fields are written, so a later
  // reader sees that form; a signed -1 becomes 18446744073709551615. A value that is no integer
  // writes nothing and stays unchanged.
  if (const auto code = e.Bits()) {
    e.IE.Value = *code;
    e.SetEnum(kLookup, kKey, kName, *code);
  }
}

// Has the signature that Number expects, so the rows can use it like the normalising functions.
void assignTimeTicks(Element& e, Skip skip);

Translator ietfIfMibInterfaceIndex, ietfIfMibInterfaceIndexOrZero,
    ietfIfMibInterfaceIndexOrZeroNotZero, ietfSnmpV2SmiObjectIdentifier, ietfSnmpV2TcDisplayString;
UintTranslator ietfIfMibIfHighSpeed;
// Works on the dotted text of an identifier, and drops both the empty one and ".0.0".
TextTranslator ietfSnmpV2TcPointer;
BytesTranslator ietfSnmpV2SmiOctetString, ietfSnmpV2TcDateAndTime;

// Many types have two neighbouring codes, the second of which leaves out zero, as 272 and 273.
// Where the translator drops its empty value anyway, both codes share it, as 251 and 252 or 289
// and 290. Putting another function in a row of Number<valueToUint64> or Number<valueToInt64> also
// changes the answer of WritesUnchanged for that code.
inline constexpr Row kIetfMibRows[] = {
    {221, Enum<netenum::IanaIfTypeName>},
    {222, Skipping<Enum<netenum::IanaIfTypeName>, 0>},
    {242, Number<valueToFloat64>},  // Float32
    {243, Number<valueToFloat64, Skip::Zero>},
    {244, Number<valueToFloat64>},  // Float64
    {245, Number<valueToFloat64, Skip::Zero>},
    {247, Number<valueToUint64>},  // CounterBasedGauge64
    {248, Number<valueToUint64, Skip::Zero>},
    {249, Number<valueToUint64>},  // ZeroBasedCounter64
    {250, Number<valueToUint64, Skip::Zero>},
    {251, ietfIfMibInterfaceIndex},
    {252, ietfIfMibInterfaceIndex},
    {253, ietfIfMibInterfaceIndexOrZero},
    {254, ietfIfMibInterfaceIndexOrZeroNotZero},
    {256, ietfIfMibInterfaceIndex},  // ifIndex
    {257, Enum<netenum::IanaIfTypeName>},
    {258, Enum<netenum::IetfIfMibIfAdminStatusName>},
    {259, Enum<netenum::IetfIfMibIfOperStatusName>},
    {260, On<ietfIfMibIfHighSpeed>},
    {261, Enum<netenum::IetfInetAddressMibInetAddressTypeName>},
    {262, Skipping<Enum<netenum::IetfInetAddressMibInetAddressTypeName>, 0>},
    {263, Enum<netenum::IetfInetAddressMibInetVersionName>},
    {264, Skipping<Enum<netenum::IetfInetAddressMibInetVersionName>, 0>},
    {266, Number<valueToInt64>},  // Integer
    {267, Number<valueToInt64, Skip::Zero>},
    {268, On<ietfSnmpV2SmiOctetString>},
    {269, ietfSnmpV2SmiObjectIdentifier},
    {270, Number<valueToInt64>},  // Integer32
    {271, Number<valueToInt64, Skip::Zero>},
    {272, Number<valueToUint64>},  // Counter32
    {273, Number<valueToUint64, Skip::Zero>},
    {274, Number<valueToUint64>},  // Gauge32
    {275, Number<valueToUint64, Skip::Zero>},
    {276, Number<valueToUint64>},  // Unsigned32
    {277, Number<valueToUint64, Skip::Zero>},
    {278, Number<assignTimeTicks>},
    {279, Number<assignTimeTicks, Skip::Zero>},
    {280, On<ietfSnmpV2SmiOctetString>},  // Opaque
    {281, On<ietfSnmpV2SmiOctetString>},
    {282, Number<valueToUint64>},  // Counter64
    {283, Number<valueToUint64, Skip::Zero>},
    {284, ietfSnmpV2TcDisplayString},
    {285, UnsignedEnum<netenum::IetfSnmpV2TcTruthValueName, "value", "state">},
    {286, Skipping<UnsignedEnum<netenum::IetfSnmpV2TcTruthValueName, "value", "state">, 0>},
    {287, UnsignedEnum<netenum::IetfSnmpV2TcTruthValueUnkFalseName, "value", "state">},
    {288, skip},                     // TestAndIncr
    {289, On<ietfSnmpV2TcPointer>},  // AutonomousType
    {290, On<ietfSnmpV2TcPointer>},
    {291, On<ietfSnmpV2TcPointer>},  // InstancePointer
    {292, On<ietfSnmpV2TcPointer>},
    {293, On<ietfSnmpV2TcPointer>},  // VariablePointer
    {294, On<ietfSnmpV2TcPointer>},
    {295, On<ietfSnmpV2TcPointer>},  // RowPointer
    {296, On<ietfSnmpV2TcPointer>},
    {297, UnsignedEnum<netenum::IetfSnmpV2TcRowStatusName>},
    {298, Skipping<UnsignedEnum<netenum::IetfSnmpV2TcRowStatusName>, 0>},
    {299, Skipping<Number<assignTimeTicks>>},  // TimeStamp
    {300, Skipping<Number<assignTimeTicks>, 0>},
    {301, Skipping<Number<assignTimeTicks>>},  // TimeInterval
    {302, Skipping<Number<assignTimeTicks>, 0>},
    {303, On<ietfSnmpV2TcDateAndTime>},
    {304, UnsignedEnum<netenum::IetfSnmpV2TcStorageTypeName>},
    {305, Skipping<UnsignedEnum<netenum::IetfSnmpV2TcStorageTypeName>, 0>},
    {306, On<ietfSnmpV2TcPointer>},       // TDomain
    {307, On<ietfSnmpV2SmiOctetString>},  // TAddress
    {602, Number<valueToInt64>},          // IntegerAsID
    {603, Number<valueToInt64, Skip::Zero>},
    {604, Number<valueToUint64>},  // UnsignedAsID
    {605, Number<valueToUint64, Skip::Zero>},
};

}  // namespace marrowgate::translate
