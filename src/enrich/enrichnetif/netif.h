#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "enrich/address_key.h"
#include "enrich/attributes.h"

namespace marrowgate::enrichnetif {

/// One interface of one exporter.
struct Index {
  /// "192.0.2.1 ifIndex 3"
  std::string String() const { return fmt::format("{} ifIndex {}", IP.String(), IfIndex); }

  bool operator==(const Index&) const = default;

  friend size_t hash_value(const Index& index) {
    size_t hash = hash_value(index.IP);
    boost::hash_combine(hash, index.IfIndex);
    return hash;
  }

  enrich::AddressKey IP;
  uint64_t IfIndex = 0;
};

using Netifs = boost::unordered_flat_map<Index, enrich::Attributes>;

/// A copy, which is empty for an unknown interface.
inline enrich::Attributes AttributesOf(const Netifs& netifs, const Index& index) {
  const auto found = netifs.find(index);
  return found == netifs.end() ? enrich::Attributes() : found->second;
}

/// Callers rely on "name", "descr" and "alias" being text and "type.id" unsigned. Gives the value
/// in the kind that its name calls for, or nothing if it has no such form.
std::optional<jzdata::Value> InReliedKind(std::string_view name, const jzdata::Value& value);

}  // namespace marrowgate::enrichnetif
