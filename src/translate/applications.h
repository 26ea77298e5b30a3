#pragma once

#include "translate/row.h"

// What the packet inspection of several vendors says of applications and hosts.
namespace marrowgate::translate {

UintTranslator cubroAppId, versaAppId, viptelaAppId, cognitixDpiClass, cognitixLogSeverity;
TextTranslator paloAltoAppId, ziftenZPlatform;

inline constexpr Row kApplicationRows[] = {
    {158, On<cognitixDpiClass>},
    {159, On<cognitixDpiClass>},  // cognitixDpiSslClass
    {162, On<cognitixLogSeverity>},
    {166, On<cubroAppId>},
    {368, Copy<"id", KeepLevel::UnlessNone>},  // senvaraL7ProtoId
    {369, Copy<"id", KeepLevel::UnlessNone>},  // senvaraL7ProtoAttrId
    {370, Copy<"id", KeepLevel::UnlessNone>},  // senvaraAppAttrId
    {371, Copy<"", KeepLevel::UnlessNone>},    // senvaraAppAttrList
    {372, Copy<"", KeepLevel::UnlessNone>},    // senvaraProtoAttrList1
    {373, Copy<"", KeepLevel::UnlessNone>},    // senvaraProtoAttrList2
    {477, On<paloAltoAppId>},
    {1071, On<versaAppId>},
    {1072, On<viptelaAppId>},
    {1086, On<ziftenZPlatform>},
};

}  // namespace marrowgate::translate
