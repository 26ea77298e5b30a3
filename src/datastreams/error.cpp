/*
 * Puts the operator's name and number, the segment and the cause into one message for the error
 * queue.
 */
#include "datastreams/error.h"

#include <array>

namespace marrowgate::datastreams {

std::string_view String(ErrorCode code) {
  // Indexed by the enum's value, so the names keep the order of `ErrorCode`.
  constexpr std::array<std::string_view, 7> kNames = {"RUN",    "FILTER", "MAP",   "SINK",
                                                      "EXPAND", "KEY_BY", "WINDOW"};
  return kNames[static_cast<size_t>(code)];
}

Error::Error(ErrorCode code, std::string_view segment, const marrowgate::Error& cause)
    : Code(code),
      Message(fmt::format("datastream {} error (code: {} segment: {}, message: {})", String(code),
                          static_cast<int>(code), segment, cause)) {}

}  // namespace marrowgate::datastreams
