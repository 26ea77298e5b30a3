#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "jzdata/value.h"

namespace marrowgate::snmp {

/// The id of an object definition.
using ObjectName = std::string;

/// What follows an attribute's OID in the OID of an instance, with its leading dot: ".1.4".
using ObjectIndex = std::string;

/// The numbers of an `ObjectIndex`.
Result<std::vector<int64_t>> Split(std::string_view index);

/// An object identifier, kept as it travels: reading one off the wire, copying, hashing and
/// comparing need no text and, up to about 20 arcs, no allocation. OIDs order by arcs.
class OID {
 public:
  /// No OID. Its text is empty.
  OID() = default;

  /// At least two arcs, with or without the leading dot.
  static Result<OID> Parse(std::string_view text);

  /// For OIDs written in the code. Throws if the text is malformed.
  static OID Literal(std::string_view text) { return Parse(text).value(); }

  /// From the content bytes of a BER element.
  static std::optional<OID> FromEncoded(base::ByteView content);

  /// Equal OIDs have equal bytes, and the bytes of an OID begin with those of its ancestors.
  base::ByteView Encoded() const { return encoded_.AsBytes().value_or(base::ByteView()); }
  bool Empty() const { return encoded_.IsNull(); }

  /// Dotted, with a leading dot.
  std::string String() const;

  /// By arcs, so .1.3.10 does not start with .1.3.1. Every OID starts with itself.
  bool StartsWith(const OID& prefix) const { return Key().starts_with(prefix.Key()); }

  /// The arcs after `prefix`, or nothing unless this OID lies strictly below it.
  std::optional<ObjectIndex> IndexUnder(const OID& prefix) const;

  /// This OID followed by an `ObjectIndex`, or by one arc.
  Result<OID> WithIndex(std::string_view index) const;
  OID WithArc(uint64_t arc) const;

  bool IsBefore(const OID& other) const { return *this < other; }
  bool operator==(const OID& other) const { return Key() == other.Key(); }
  std::strong_ordering operator<=>(const OID& other) const;

  /// For Boost's hash containers.
  friend size_t hash_value(const OID& oid) { return std::hash<std::string_view>()(oid.Key()); }

 private:
  explicit OID(base::ByteView encoded) : encoded_(jzdata::Value::FromBytes(encoded)) {}
  std::string_view Key() const { return base::AsText(Encoded()); }

  jzdata::Value encoded_;
};

using OIDs = std::vector<OID>;

std::vector<std::string> ToStrings(std::span<const OID> oids);

}  // namespace marrowgate::snmp

template <>
struct std::hash<marrowgate::snmp::OID> {
  size_t operator()(const marrowgate::snmp::OID& oid) const { return hash_value(oid); }
};
