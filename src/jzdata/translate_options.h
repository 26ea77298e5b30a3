#pragma once

#include <chrono>

#include "base/clock.h"
#include "jzdata/record.h"

namespace marrowgate::jzdata {

/// The third argument of every translator.
struct TranslateOptions {
  base::Duration DurationPrecision = std::chrono::milliseconds(1);
  base::Duration TimestampPrecision = std::chrono::milliseconds(1);
  int64_t PercentNorm = 100;  ///< what a whole is written as: 1 or 100
  bool SflowFlowsKeepSamples = false;
  TranslateKeepID KeepIDs = TranslateKeepID::Default;
};

}  // namespace marrowgate::jzdata
