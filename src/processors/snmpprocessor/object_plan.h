#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "jzdata/field_name.h"
#include "processors/snmpprocessor/codes.h"
#include "processors/snmpprocessor/index_reader.h"
#include "processors/snmpprocessor/snmp_enum.h"
#include "snmp/snmptype/oid_inventory.h"

// All that making a record needs to know of an object's definition, resolved once.
namespace marrowgate::snmpprocessor {

/// An enumerated value is written as two fields: its identifier, and its name or names.
enum class Expansion : uint8_t { None, Bitmap, Integer, Oid };

/// What becomes of the value of one attribute or index component.
struct ValuePlan {
  jzdata::FieldName Name;  ///< of the element; for an enumeration, of the identifier
  bool Rev = false;
  uint32_t Translate = translator::kSkip;
  EnrichCode Enrich = kEnrichSkip;
  /// The kind of value that `Translate` would only copy, so that it is set without translation.
  jzdata::Value::Kind Unchanged = jzdata::Value::Kind::Null;

  snmpprocessor::Expansion Expansion = Expansion::None;
  bool SkipsZero = false;  ///< or an empty text
  jzdata::FieldName Label;
  const SnmpBitmapEnum* Bitmap = nullptr;
  const SnmpIntegerEnum* Integer = nullptr;
};

struct IndexPlan {
  enum class QosRole : uint8_t { None, Policy, Objects };

  IndexType Type;
  QosRole Qos;
  ValuePlan Value;
};

/// The encoded index of an instance, as `ColumnKey` compares it.
class IndexKey {
 public:
  explicit IndexKey(std::string_view encoded);

  /// Indexes of up to 8 bytes, which are most, can be compared so.
  bool Usable() const { return size_ <= 8; }

 private:
  friend class ColumnKey;

  size_t size_;
  uint64_t mask_ = 0;  // of the index's bytes in the last word of an OID
  uint64_t word_ = 0;
};

/// Tells in a few instructions whether a binding's OID is an instance of one attribute. Columns of
/// 8 to 16 bytes, which are most, are compared in two words; of any other it matches nothing.
class ColumnKey {
 public:
  explicit ColumnKey(base::ByteView column);

  /// `oid` is this column followed by `index`, which is `Usable`.
  bool Matches(base::ByteView oid, const IndexKey& index) const {
    return size_ != 0 && oid.size() == size_ + index.size_ && base::LoadWord(oid.data()) == head_ &&
           base::LoadWord(oid.data() + size_ - 8) == tail_ &&
           (base::LoadWord(oid.data() + oid.size() - 8) & index.mask_) == index.word_;
  }

 private:
  size_t size_ = 0;
  uint64_t head_ = 0;
  uint64_t tail_ = 0;
};

struct ObjectPlan {
  /// It points into `enums`.
  ObjectPlan(const snmptype::PolledObject& object, const SnmpEnum& enums);

  std::vector<IndexPlan> Index;
  std::vector<ValuePlan> Attributes;  ///< in the order of the object's
  std::vector<ColumnKey> Columns;     ///< likewise

  // How many fields to expect from the index and the attributes.
  size_t Tags = 0;
  size_t Measurements = 0;
};

}  // namespace marrowgate::snmpprocessor
