#pragma once

#include "translate/primitives.h"
#include "translate/row.h"

// Elements of single vendors that have a layout of their own.
namespace marrowgate::translate {

BytesTranslator ciscoAclId;
UintTranslator dnsFlagsCodes, netscalerDeviceType, nokiaAaSessionDirection;
TextTranslator mysqlErrorCode, pgsqlErrorCode;
Translator flowmonHttpMethodMask, nokiaNatSubString;

inline constexpr Row kVendorRows[] = {
    {117, On<ciscoAclId>},
    {147, On<octetsHex>},  // ciscoSdwanTlocOverlaySess
    {186, On<dnsFlagsCodes>},
    {205, On<ciscoAclId>},  // flowmonAclId
    {207, flowmonHttpMethodMask},
    {401, On<mysqlErrorCode>},
    {413, On<netscalerDeviceType>},
    {444, On<nokiaAaSessionDirection>},
    {454, nokiaNatSubString},
    {478, On<pgsqlErrorCode>},
    {479, Copy<"id">},  // pgsqlMsgType
};

}  // namespace marrowgate::translate
