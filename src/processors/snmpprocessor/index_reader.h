#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "jzdata/value.h"

namespace marrowgate::snmpprocessor {

/// How a component is laid out in an instance index (RFC 2578, section 7.7).
enum class IndexType : uint8_t {
  Unknown,
  Integer,
  Unsigned32,
  IpAddress,
  MacAddress,
  OctetString,
  ImplicitOctetString,
  ObjectIdentifier,
  ImplicitObjectIdentifier,
};

/// From the "type" of an index definition.
IndexType ParseIndexType(std::string_view name);

/// Cuts the numbers of an instance index, which are the device's word, into values.
class IndexReader {
 public:
  explicit IndexReader(std::span<const int64_t> arcs) : rest_(arcs) {}

  /// Null if too few numbers remain. Of those it then takes none but a length.
  jzdata::Value Next(IndexType type);

  std::optional<int64_t> Peek() const {
    return rest_.empty() ? std::nullopt : std::optional(rest_.front());
  }

 private:
  using Arcs = std::span<const int64_t>;

  std::optional<Arcs> Take(int64_t count);
  std::optional<Arcs> Cut(IndexType type);

  Arcs rest_;
};

}  // namespace marrowgate::snmpprocessor
