#pragma once

#include "translate/row.h"

// Attributes of flow spans, which say in words what packets say in numbers.
namespace marrowgate::translate {

Translator flowSpanConnectionState;
TextTranslator flowSpanFlowDirection, flowEndReasonFromIEStringValue, flowSpanNetworkType,
    flowSpanKind, flowSpanNetworkTransport;

inline constexpr Row kSpanRows[] = {
    {1094, flowSpanConnectionState},
    {1095, On<flowSpanFlowDirection>},
    {1096, On<flowEndReasonFromIEStringValue>},
    {1097, On<flowSpanNetworkType>},
    {1098, On<flowSpanKind>},
    {1099, On<flowSpanNetworkTransport>},
};

}  // namespace marrowgate::translate
