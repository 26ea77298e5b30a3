/*
 * Declares the translators of packed sFlow words and pairs them with their codes in a constexpr
 * table that translate.cpp merges into its index.
 */
#pragma once

#include "translate/routing.h"
#include "translate/row.h"
#include "translate/sflow_values.h"

// sFlow words that pack several things or stand for names.
namespace marrowgate::translate {

UintTranslator sflowFcRouteMetric, sflowHostMachineType, sflowHostOsName, sflowHttpMethod,
    sflowHttpVersion, sflowIfStatus, sflowNetifFormatValue, sflowNetifFormatValueExpand;
BytesTranslator sflowAsPathRaw;
Translator sflowL2SectionSample;

// A code must be below 1100 and unique among the rows of all families, or IndexByCode fails to
// compile. sflowL2SectionSample takes just the element, so it stands here without On.
inline constexpr Row kSflowWordRows[] = {
    {512, Skipping<On<ianaAsn>, kNotAvailable32>},  // sflowAsn
    {513, On<sflowAsPathRaw>},
    {527, On<sflowFcRouteMetric>},
    {530, Copy<"index">},  // sflowHostContainerIndex
    {532, On<sflowHostMachineType>},
    {533, On<sflowHostOsName>},
    {534, On<sflowHttpMethod>},
    {535, On<sflowHttpVersion>},
    {537, On<sflowIfStatus>},
    {538, sflowL2SectionSample},
    {543, On<sflowNetifFormatValue>},
    {544, On<sflowNetifFormatValueExpand>},
    {582, Copy<>},  // sflowWifiPayload
};

}  // namespace marrowgate::translate
