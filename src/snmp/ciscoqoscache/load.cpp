/*
 * Collects a device's QoS names and policy interfaces by SNMP walks, and hands them to the cache
 * only once all the walks have succeeded. Load takes the steps from Tables and awaits them one by
 * one, while their visitors fill the maps in Tables. The interface names must be walked before the
 * policies that refer to them. At the end, Store climbs from each object through its parents to
 * gather the names that apply to it.
 */
#include "snmp/ciscoqoscache/load.h"

#include <array>
#include <set>

#include "base/find.h"
#include "base/text.h"

namespace marrowgate::ciscoqoscache {
namespace {

using base::Find;
using snmp::OID;
using snmp::VarBind;

constexpr std::string_view kIfName = ".1.3.6.1.2.1.31.1.1.1.1";
constexpr std::string_view kCbQosIfIndex = ".1.3.6.1.4.1.9.9.166.1.1.1.1.4";
constexpr std::string_view kCbQosObjectsEntry = ".1.3.6.1.4.1.9.9.166.1.5.1.1";

/// The object types that have names, in the order of their numbers from 1.
struct NamedType {
  std::string_view Name;
  std::string_view Column;
  std::string QosDetails::*Field;
};
constexpr std::array<NamedType, 3> kNamedTypes = {{
    {"Policy Map", ".1.3.6.1.4.1.9.9.166.1.6.1.1.1", &QosDetails::CbQosPolicyMapName},
    {"Class Map", ".1.3.6.1.4.1.9.9.166.1.7.1.1.1", &QosDetails::CbQosCMName},
    {"Match Statement", ".1.3.6.1.4.1.9.9.166.1.8.1.1.1", &QosDetails::CbQosMatchStmtName},
}};
// Must agree with the place of the policy map in kNamedTypes: entry 0, hence number 1.
constexpr int64_t kPolicyMap = 1;

// ConfigIndex finds the object's name among those of its Type, and Parent is the index of another
// object under the same policy. A column that never arrived stays 0, and type 0 has no names.
struct QosObject {
  int64_t ConfigIndex = 0;
  int64_t Type = 0;
  int64_t Parent = 0;
};

/// The columns of cbQosObjectsEntry that matter. A value of another kind is passed over.
struct ObjectColumn {
  uint64_t Arc;
  jzdata::Value::Kind Kind;
  int64_t QosObject::*Field;
};
constexpr ObjectColumn kObjectColumns[] = {
    {2, jzdata::Value::Kind::Uint, &QosObject::ConfigIndex},
    {3, jzdata::Value::Kind::Int, &QosObject::Type},
    {4, jzdata::Value::Kind::Uint, &QosObject::Parent},
};

using Names = std::map<int64_t, std::string>;
using PolicyObjects = std::map<int64_t, QosObject>;

/// One walk, and the contexts of its failure, outermost first.
struct Step {
  OID Root;
  snmp::WalkFunc Visit;
  std::string Context;
};

/// Walks a column whose index is one number.
template <typename Take>
Step ColumnStep(std::string_view column, std::string context, Take take) {
  const OID root = OID::Literal(column);
  // Captures by value, because the visitor runs after this function has returned. A binding
  // outside the column is skipped without an error.
  const auto visit = [root, take](const VarBind& binding) -> Result<> {
    const auto index = binding.OID.IndexUnder(root);
    if (!index) return {};
    // Drops the leading dot, so ".17" is parsed as 17. An index that does not parse ends the walk
    // with an error.
    const std::string text = index->substr(1);
    ASSIGN_OR_RETURN(const int64_t number, base::ParseDecimal<int64_t>(text),
                     "failed to convert index {} to int for OID {}", text, binding.OID.String());
    take(number, binding.Value);
    return {};
  };
  return {root, visit, std::move(context)};
}

Step NameStep(std::string_view column, std::string context, Names& names) {
  // The captured reference is to a map inside Tables, not to a local, so it stays valid for as
  // long as the Tables object does.
  return ColumnStep(column, std::move(context), [&](int64_t index, const jzdata::Value& value) {
    if (const auto bytes = value.AsBytes()) names[index] = base::AsText(*bytes);
  });
}

/// What the walks of one device find.
class Tables {
 public:
  /// To be taken in order, while this object lives.
  std::vector<Step> Steps() {
    const std::string netif = "failed to build QoS netif mapping: ";
    const std::string mapping = "failed to build QoS mapping: ";
    std::vector<Step> steps;
    steps.push_back(NameStep(kIfName, netif + "failed to ifName mapping", interfaces_));
    // Has to follow the ifName walk, as TakePolicyInterface looks up each interface in what that
    // walk found.
    steps.push_back(ColumnStep(kCbQosIfIndex, netif + "failed to build QoS ifName mapping",
                               std::bind_front(&Tables::TakePolicyInterface, this)));
    for (size_t i = 0; const NamedType& type : kNamedTypes) {
      const auto context = fmt::format("{}failed to build QoS objects: failed to walk {} name {}",
                                       mapping, type.Name, type.Column);
      // Entry i of names_ belongs to entry i of kNamedTypes; Hydrate depends on this pairing.
      steps.push_back(NameStep(type.Column, context, names_[i++]));
    }
    steps.push_back({entry_, std::bind_front(&Tables::TakeObjectColumn, this),
                     mapping + "failed to build QoS details: failed to walk"});
    return steps;
  }

  const QosNetIfNameMapping& IfNames() const { return ifNames_; }

  QosStore Store() const {
    QosStore store;
    for (const auto& [policy, objects] : objects_) {
      // An object without any name gets an entry too, so a lookup can tell it from an unknown one.
      for (const auto& [index, object] : objects) store[policy][index] = Hydrate(object, objects);
    }
    return store;
  }

 private:
  void TakePolicyInterface(int64_t policy, const jzdata::Value& value) {
    if (!value.AsInt()) return;
    // A policy whose interface has no known name gets no entry, and FetchIfName then gives an
    // empty string.
    if (const std::string* name = Find(interfaces_, *value.AsInt())) ifNames_[policy] = *name;
  }

  Result<> TakeObjectColumn(const VarBind& binding) {
    for (const ObjectColumn& column : kObjectColumns) {
      // For column 3, an OID that ends in 3.16.1 leaves ".16.1": policy 16, object 1.
      const auto index = binding.OID.IndexUnder(entry_.WithArc(column.Arc));
      if (!index) continue;
      ASSIGN_OR_RETURN(const auto arcs, snmp::Split(*index), "failed to split index");
      if (arcs.size() != 2) return Fail("invalid index: {}", *index);
      // The first column to mention an object creates it and later ones fill it in. This comes
      // before the check of the kind, so an unusable value leaves a 0 and not a missing object.
      QosObject& object = objects_[arcs[0]][arcs[1]];
      const jzdata::Value& value = binding.Value;
      if (value.GetKind() != column.Kind) continue;
      object.*column.Field = value.AsInt() ? *value.AsInt() : static_cast<int64_t>(*value.AsUint());
    }
    return {};
  }

  /// Gathers names from an object up to its policy map. A faulty device's parents may form a loop.
  QosDetails Hydrate(const QosObject& start, const PolicyObjects& objects) const {
    QosDetails details;
    std::set<const QosObject*> visited;
    // The climb also ends at a parent that is not in the table, with the names found so far.
    for (const QosObject* object = &start; object && visited.insert(object).second;
         object = Find(objects, object->Parent)) {
      // A type without names adds nothing, but the climb goes on to its parent.
      if (object->Type < 1 || object->Type > std::ssize(kNamedTypes)) continue;
      if (const std::string* name = Find(names_[object->Type - 1], object->ConfigIndex)) {
        // If two objects on the way up share a type, the outer one's name replaces the inner
        // one's.
        details.*kNamedTypes[object->Type - 1].Field = *name;
      }
      // Stops at the nearest policy map, so a nested policy keeps its own name and not that of the
      // policy around it.
      if (object->Type == kPolicyMap) break;
    }
    return details;
  }

  const OID entry_ = OID::Literal(kCbQosObjectsEntry);
  Names interfaces_;
  QosNetIfNameMapping ifNames_;
  std::array<Names, kNamedTypes.size()> names_;  // by configuration index
  std::map<int64_t, PolicyObjects> objects_;
};

}  // namespace

snmpclient::Client::Awaitable<> Load(CiscoQosCache& cache, snmptype::DeviceID device,
                                     snmpclient::Client& client) {
  Tables tables;
  // The steps and the tables live in the coroutine's frame, which keeps the visitors valid while a
  // walk is suspended.
  const std::vector<Step> steps = tables.Steps();
  for (const Step& step : steps) {
    auto walk = client.Walk(step.Root, step.Visit);
    const Result<> walked = co_await std::move(walk);
    if (!walked) co_return Wrap(walked.error(), "{}", step.Context);
  }
  // Walks that find nothing are a success as well, and then clear what was known of the device.
  cache.Replace(device, tables.Store(), tables.IfNames());
  co_return Result<>();
}

}  // namespace marrowgate::ciscoqoscache
