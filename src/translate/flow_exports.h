/*
 * Ties element codes to the translators for flow-log fields, NetFlow headers and port speeds.
 */
#pragma once

#include "translate/row.h"

// Elements that no template describes: fixed NetFlow headers, in-band metadata, cloud flow logs.
namespace marrowgate::translate {

UintTranslator awsVpcVersion, ifaMetadataPortSpeed, netflowSampleInterval, netflowVersion;
TextTranslator azureMacAddress;
// These take the whole element, either to copy a raw value of whatever kind or to read a time or
// an Azure enumeration from it themselves.
Translator awsAccountID, azureExportTime, azureTargetResourceId, azureStartTime, azureFlowDirection,
    azureFlowState, azureFlowEncryption;

inline constexpr Row kFlowExportRows[] = {
    {35, awsAccountID},
    {37, On<awsVpcVersion>},
    {311, On<ifaMetadataPortSpeed>},
    {403, On<netflowSampleInterval>},
    {404, On<netflowVersion>},
    {1087, azureExportTime},
    {1088, On<azureMacAddress>},
    {1089, azureTargetResourceId},
    {1090, azureStartTime},
    {1091, azureFlowDirection},
    {1092, azureFlowState},
    {1093, azureFlowEncryption},
};

}  // namespace marrowgate::translate
