#pragma once

#include <cstdint>
#include <vector>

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

struct ObjectPlan {
  /// It points into `enums`.
  ObjectPlan(const snmptype::PolledObject& object, const SnmpEnum& enums);

  std::vector<IndexPlan> Index;
  std::vector<ValuePlan> Attributes;  ///< in the order of the object's

  // How many fields to expect from the index and the attributes.
  size_t Tags = 0;
  size_t Measurements = 0;
};

}  // namespace marrowgate::snmpprocessor
