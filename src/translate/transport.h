/*
 * Declares translators for numbers and ties each to the element code that selects it, in one table
 * built at compile time.
 */
#pragma once

#include "translate/row.h"

// Ports, ICMP messages and InfiniBand's timer.
namespace marrowgate::translate {

UintTranslator tcpL4Port, udpL4Port, icmp4TypeCode, icmp6TypeCode, infinibandSyndromeRnrNakTimer;

inline constexpr Row kTransportRows[] = {
    {224, On<icmp4TypeCode>}, {227, On<icmp6TypeCode>}, {317, On<infinibandSyndromeRnrNakTimer>},
    {622, On<tcpL4Port>},     {636, On<udpL4Port>},
};

}  // namespace marrowgate::translate
