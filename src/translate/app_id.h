#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"

namespace marrowgate::translate {

/// An application identifier of RFC 6759.
struct AppID {
  uint64_t Engine = 0;
  uint64_t Enterprise = 0;  ///< of engine 20 only
  uint64_t Selector = 0;    ///< 0 if it is longer than 8 bytes

  /// "3..443" or "20..9..80": the key under which announced application names are kept.
  std::string Label;
};

/// A value that is too short for its engine gives the engine alone, and no label.
AppID ParseAppID(base::ByteView bytes);

}  // namespace marrowgate::translate
