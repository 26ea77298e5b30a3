/*
 * Resolves an object's definition into plans, so that building a record needs no lookup of names
 * or syntaxes. The ObjectPlan constructor goes through the index components and then the
 * attributes, and PlanValue or an RTT enricher code decides which fields each value becomes. It
 * also prepares a ColumnKey for each attribute, which, with the IndexKey of an instance, lets a
 * binding's OID be recognised by comparing whole words.
 */
#include "processors/snmpprocessor/object_plan.h"

#include <algorithm>
#include <cstring>

#include "snmp/def/syntax.h"
#include "translate/translate.h"

namespace marrowgate::snmpprocessor {
namespace {

// How one enumeration syntax is written: the kind of expansion, whether the identifier is copied
// or goes through translator::kSnmpEnumID, and whether a zero or empty value is dropped.
struct EnumSyntax {
  uint32_t Code;
  snmpprocessor::Expansion Expansion;
  bool KeepsID;
  bool SkipsZero;
};

constexpr EnumSyntax kEnumSyntaxes[] = {
    {587, Expansion::Bitmap, true, false},    // EnumBitmap
    {588, Expansion::Bitmap, true, true},     // EnumBitmapNotZero
    {590, Expansion::Integer, false, false},  // EnumInteger
    {591, Expansion::Integer, false, true},   // EnumIntegerNotZero
    {592, Expansion::Integer, true, false},   // EnumIntegerKeepID
    {593, Expansion::Integer, true, true},    // EnumIntegerKeepIDNotZero
    {594, Expansion::Oid, false, false},      // EnumObjectIdentifier
    {595, Expansion::Oid, false, true},       // EnumObjectIdentifierNotEmpty
    {596, Expansion::Oid, true, false},       // EnumObjectIdentifierKeepOID
    {597, Expansion::Oid, true, true},        // EnumObjectIdentifierKeepOIDNotEmpty
};

/// `key` is the OID under which the enumeration files list the value's names.
ValuePlan PlanValue(std::string_view name, uint32_t code, bool rev, std::string_view key,
                    const SnmpEnum& enums) {
  const jzdata::FieldName stem = jzdata::FieldName::Intern(name);
  const EnumSyntax* syntax = std::ranges::find(kEnumSyntaxes, code, &EnumSyntax::Code);
  // Any code outside the table gives a single field under the plain name.
  if (syntax == std::end(kEnumSyntaxes)) {
    return {
        .Name = stem, .Rev = rev, .Translate = code, .Unchanged = translate::WritesUnchanged(code)};
  }

  const bool isBitmap = syntax->Expansion == Expansion::Bitmap;
  const bool isOid = syntax->Expansion == Expansion::Oid;
  // A name "x" with code 592 gives "x.id" and "x.name", with 587 "x.bits" and "x.tags", with 596
  // "x.oid" and "x.name".
  return {.Name = stem.Child(isBitmap ? "bits" : (isOid ? "oid" : "id")),
          .Rev = rev,
          .Translate = syntax->KeepsID ? translator::kCopy : translator::kSnmpEnumID,
          .Expansion = syntax->Expansion,
          .SkipsZero = syntax->SkipsZero,
          .Label = stem.Child(isBitmap ? "tags" : "name"),
          .Bitmap = &enums.Bitmap(key),
          .Integer = &enums.Integer(key)};
}

/// The values of Cisco's RTT monitor depend on other fields, so enrichers finish them.
std::optional<EnrichCode> RttEnricher(const snmptype::OIDProcessor& processor) {
  switch (processor.Translator) {
    case 1100: return kEnrichRttTargetAddress;
    case 1101: return kEnrichRttTicks;
    case 1102:
      // Two attributes can share this code. Only the one without the "_high" suffix queues the
      // enricher; the other is just copied.
      return processor.AttributeName.ends_with("_high") ? kEnrichNone : kEnrichRttTicksWithHigh;
    default: return std::nullopt;
  }
}

ValuePlan PlanAttribute(const snmptype::PolledAttribute& attribute, const SnmpEnum& enums) {
  const auto& [name, code, tag] = attribute.Processor;
  if (const auto enricher = RttEnricher(attribute.Processor)) {
    return {jzdata::FieldName::Intern(name), false, translator::kCopy, *enricher};
  }
  return PlanValue(name, code, tag, attribute.OID.String(), enums);
}

IndexPlan::QosRole QosRoleOf(std::string_view oid) {
  if (oid == ".1.3.6.1.4.1.9.9.166.1.1.1.1.1") return IndexPlan::QosRole::Policy;
  if (oid == ".1.3.6.1.4.1.9.9.166.1.5.1.1.1") return IndexPlan::QosRole::Objects;
  return IndexPlan::QosRole::None;
}

}  // namespace

IndexKey::IndexKey(std::string_view encoded) : size_(encoded.size()) {
  // An empty index keeps a zero mask, which matches any word, so that the sizes alone decide; it
  // would also need a shift by 64, which is undefined. A longer index is not Usable.
  if (size_ == 0 || size_ > 8) return;
  // The index ends the OID, so it fills the top bytes of the OID's last word.
  uint64_t word = 0;
  std::memcpy(&word, encoded.data(), size_);
  // An index of 3 bytes is shifted by 40, so that it and its mask cover the top 24 bits.
  const unsigned shift = 8 * (8 - static_cast<unsigned>(size_));
  word_ = word << shift;
  mask_ = ~uint64_t{0} << shift;
}

ColumnKey::ColumnKey(base::ByteView column) {
  // Any other size leaves size_ at 0, which Matches rejects.
  if (column.size() < 8 || column.size() > 16) return;
  size_ = column.size();
  head_ = base::LoadWord(column.data());
  // The two words overlap for columns shorter than 16 bytes: with 10 bytes they cover bytes 0 to 7
  // and 2 to 9.
  tail_ = base::LoadWord(column.data() + size_ - 8);
}

ObjectPlan::ObjectPlan(const snmptype::PolledObject& object, const SnmpEnum& enums) {
  const auto counted = [&](ValuePlan value) {
    (value.Rev ? Tags : Measurements) += value.Expansion == Expansion::None ? 1 : 2;
    return value;
  };
  for (const def::ObjectIndex& component : object.IndexDef) {
    // A component whose syntax is unknown stays in the plan, because its numbers must still be
    // read to reach the next one.
    const uint32_t code = def::LookupSyntax(component.Syntax).value_or(translator::kSkip);
    Index.push_back({ParseIndexType(component.Type), QosRoleOf(component.Oid),
                     counted(PlanValue(component.Name, code, true, component.Oid, enums))});
  }
  // Attributes and Columns grow in step, since AddBindings uses one position for both.
  for (const snmptype::PolledAttribute& attribute : object.Attributes) {
    Attributes.push_back(counted(PlanAttribute(attribute, enums)));
    Columns.emplace_back(attribute.OID.Encoded());
  }
}

}  // namespace marrowgate::snmpprocessor
