#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "snmp/binding_list.h"
#include "snmp/def/object.h"
#include "snmp/oid.h"

// What discovery found on a device. These records never change once they are shared, and equal
// ones are shared by all devices.
namespace marrowgate::snmptype {

/// How a value becomes a field of a record.
struct OIDProcessor {
  bool operator==(const OIDProcessor&) const = default;

  std::string AttributeName;
  uint32_t Translator = 0;
  bool Tag = false;
};

/// Which new value of an attribute shows that the device's tables have changed.
enum class RediscoveryMethodType : uint8_t { None, OnChange, OnReset };

struct PolledAttribute {
  bool operator==(const PolledAttribute&) const = default;

  snmp::OID OID;  ///< of the column, without an index
  OIDProcessor Processor;
  RediscoveryMethodType RediscoveryMethod = RediscoveryMethodType::None;
};

/// An object as it is polled, after overrides, augmentation and drops. There are only about as
/// many of these as there are object definitions, so a reader may prepare its work once for each
/// and find it again by address, as long as it holds the pointer.
struct PolledObject {
  bool operator==(const PolledObject&) const = default;

  snmp::ObjectName ObjectDefName;
  std::string ObjectType;
  std::vector<def::ObjectIndex> IndexDef;
  std::vector<PolledAttribute> Attributes;  ///< in the order in which they are asked for
};

using PolledObjectPtr = std::shared_ptr<const PolledObject>;

/// One instance of an object: a table row, or a group of scalars.
class OIDInventory {
 public:
  /// Fails if the index is not a list of arcs, such as ".1.4".
  static Result<std::shared_ptr<const OIDInventory>> Make(PolledObjectPtr object,
                                                          snmp::ObjectIndex index);

  const PolledObjectPtr& Object() const { return object_; }
  const snmp::ObjectIndex& Index() const { return index_; }

  /// The numbers of the index; none if it does not split.
  const std::vector<int64_t>& IndexParts() const { return indexParts_; }

  /// The index as it is encoded in the OIDs, after the attribute's OID.
  std::string_view EncodedIndex() const { return encodedIndex_; }

  /// What a poll asks for: the OID of each attribute, followed by the index.
  const snmp::BindingList& OIDs() const { return oids_; }

  /// The element of the object's `Attributes` that `oid` is this instance of, or null.
  /// Agents answer in the order asked, so the binding's `position` is tried first.
  const PolledAttribute* Find(const snmp::OID& oid, size_t position) const {
    const base::ByteView encoded = oid.Encoded();
    const std::vector<PolledAttribute>& attributes = object_->Attributes;
    if (position < attributes.size() && IsInstance(encoded, attributes[position])) [[likely]] {
      return &attributes[position];
    }
    return Search(encoded);
  }

 private:
  OIDInventory() = default;

  // Encoded OIDs and indexes are mostly a few to a dozen bytes, which overlapping words compare
  // faster than a call to `memcmp` does.
  static bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size) {
    if (size < 8) {
      uint8_t differs = 0;
      for (size_t i = 0; i < size; ++i) differs |= a[i] ^ b[i];
      return differs == 0;
    }
    for (size_t at = 0; at + 8 < size; at += 8) {
      if (base::LoadWord(a + at) != base::LoadWord(b + at)) return false;
    }
    return base::LoadWord(a + size - 8) == base::LoadWord(b + size - 8);
  }

  /// Whether `oid` is this instance of `attribute`.
  bool IsInstance(base::ByteView oid, const PolledAttribute& attribute) const {
    const base::ByteView column = attribute.OID.Encoded();
    return oid.size() == column.size() + encodedIndex_.size() &&
           SameBytes(oid.data(), column.data(), column.size()) &&
           SameBytes(oid.data() + column.size(), base::AsBytes(encodedIndex_).data(),
                     encodedIndex_.size());
  }

  const PolledAttribute* Search(base::ByteView oid) const;

  PolledObjectPtr object_;
  snmp::ObjectIndex index_;
  std::vector<int64_t> indexParts_;
  std::string encodedIndex_;
  snmp::BindingList oids_;
};

using OIDInventoryPtr = std::shared_ptr<const OIDInventory>;

}  // namespace marrowgate::snmptype
