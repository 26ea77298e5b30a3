#pragma once

#include <cstdint>

#include "translate/row.h"

// sFlow's counters and gauges. An agent sets every bit of a word whose value it does not know.
namespace marrowgate::translate {

inline constexpr uint64_t kNotAvailable32 = UINT32_MAX;
inline constexpr uint64_t kNotAvailable64 = UINT64_MAX;

Translator sflowUint32, sflowUint64, sflowCpuLoad, sflowPercent1, sflowPowerFactor,
    sflowVoltageKiloVolt;

/// An unsigned word as a float of the base unit.
void AssignSflowFraction(Element& e, double divisor);

/// The same from an integer of either sign or a float.
void AssignSflowReading(Element& e, double divisor);

/// Writes 0 for what is not available or not a number. After the division 100 % is `whole`.
void AssignSflowPercent(Element& e, double divisor, int64_t whole);

void AssignSflowTicks(Element& e, uint64_t tickNanos);

template <auto kAssign, int64_t... kConstants>
void With(Element& e) {
  kAssign(e, kConstants...);
}

inline constexpr Row kSflowValueRows[] = {
    {515, sflowUint32},  // sflowBytesB32
    {516, sflowUint64},  // sflowBytesB64
    {520, sflowCpuLoad},
    {521, With<AssignSflowFraction, 1'000'000>},  // sflowCurrentMicroAmp
    {522, With<AssignSflowFraction, 1'000>},      // sflowCurrentMilliAmp
    {524, sflowUint32},                           // sflowEnergyErrors
    {525, With<AssignSflowFraction, 1'000>},      // sflowEnergyMilliJoule
    {539, sflowUint32},                           // sflowLengthNanoMeter
    {545, With<AssignSflowPercent, 1, 100>},      // sflowPercent100
    {546, With<AssignSflowPercent, 10, 100>},     // sflowPercentDeci100
    {547, With<AssignSflowPercent, 100, 100>},    // sflowPercentCenti100
    {548, With<AssignSflowPercent, 1'000, 100>},  // sflowPercentMilli100
    {549, sflowPercent1},
    {550, With<AssignSflowPercent, 10, 1>},     // sflowPercentDeci1
    {551, With<AssignSflowPercent, 100, 1>},    // sflowPercentCenti1
    {552, With<AssignSflowPercent, 1'000, 1>},  // sflowPercentMilli1
    {553, sflowPowerFactor},
    {554, With<AssignSflowFraction, 1'000>},       // sflowPowerMilliWatt
    {555, With<AssignSflowFraction, 1'000'000>},   // sflowPowerMicroWatt
    {557, With<AssignSflowReading, 1>},            // sflowTemperatureCelcius
    {558, With<AssignSflowReading, 10>},           // sflowTemperatureDeciCelcius
    {559, With<AssignSflowReading, 100>},          // sflowTemperatureCentiCelcius
    {560, With<AssignSflowReading, 1'000>},        // sflowTemperatureMilliCelcius
    {561, With<AssignSflowTicks, 1'000'000'000>},  // sflowTicksSec
    {562, With<AssignSflowTicks, 100'000'000>},    // sflowTicksDeciSec
    {563, With<AssignSflowTicks, 10'000'000>},     // sflowTicksCentiSec
    {564, With<AssignSflowTicks, 1'000'000>},      // sflowTicksMilliSec
    {565, With<AssignSflowTicks, 1'000>},          // sflowTicksMicroSec
    {566, With<AssignSflowTicks, 1>},              // sflowTicksNanoSec
    {569, sflowUint32},
    {570, sflowUint64},
    {571, sflowUint32},  // sflowVlanID
    {573, sflowVoltageKiloVolt},
    {574, With<AssignSflowReading, 1>},              // sflowVoltageVolt
    {575, With<AssignSflowReading, 10>},             // sflowVoltageDeciVolt
    {576, With<AssignSflowReading, 100>},            // sflowVoltageCentiVolt
    {577, With<AssignSflowReading, 1'000>},          // sflowVoltageMilliVolt
    {578, With<AssignSflowReading, 1'000'000>},      // sflowVoltageMicroVolt
    {579, With<AssignSflowReading, 1'000'000'000>},  // sflowVoltageNanoVolt
};

}  // namespace marrowgate::translate
