#pragma once

#include "translate/row.h"
#include "translate/scaling.h"

namespace marrowgate::translate {

#define UNIT(core, ...) [](Element& e) { core(e, __VA_ARGS__); }

/// Made by the build from snmp/def/units.tsv.
inline constexpr Row kUnitRows[] = {
#include "translate/unit_rows.inc"
};

#undef UNIT

}  // namespace marrowgate::translate
