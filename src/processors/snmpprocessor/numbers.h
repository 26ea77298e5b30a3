#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "jzdata/value.h"

namespace marrowgate::snmpprocessor {

/// The 64 bits of a signed or an unsigned integer.
inline std::optional<uint64_t> IntegerOf(const jzdata::Value& value) {
  if (const auto number = value.AsInt()) return static_cast<uint64_t>(*number);
  return value.AsUint();
}

/// The same, or bytes as a big-endian number, which is 0 if there are more than eight.
inline std::optional<uint64_t> NumberOf(const jzdata::Value& value) {
  if (const auto bytes = value.AsBytes()) return base::BigBytesToUint64(*bytes);
  return IntegerOf(value);
}

}  // namespace marrowgate::snmpprocessor
