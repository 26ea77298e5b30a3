#pragma once

#include "translate/row.h"

// The sFlow structures that no fixed list of words describes.
namespace marrowgate::translate {

BytesTranslator sflowCounterHostAdapters, sflowCounterSfp, sflow5FlowExtendedUser,
    sflowWifiCipherSuite;

inline constexpr Row kSflowStructureRows[] = {
    {517, On<sflowCounterHostAdapters>},
    {518, On<sflowCounterSfp>},
    {526, On<sflow5FlowExtendedUser>},
    {581, On<sflowWifiCipherSuite>},
};

}  // namespace marrowgate::translate
