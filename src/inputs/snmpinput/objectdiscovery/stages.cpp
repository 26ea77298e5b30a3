/*
 * Turns the results of walking a device into the inventory to poll. Each object first gets a row
 * of all its columns for every index found; then overrides remove columns from rows, augmenting
 * objects merge into the object they extend, and the rows become pooled records. Where a walk
 * failed, the previous inventory fills in. The rows hold pointers to the parsed columns, which
 * stay in place for the whole run.
 */
#include "inputs/snmpinput/objectdiscovery/stages.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "snmp/def/syntax.h"

namespace marrowgate::objectdiscovery {
namespace {

using snmptype::RediscoveryMethodType;

/// An attribute definition with its OID parsed.
struct Column {
  const def::ObjectAttribute* Definition;
  snmp::OID OID;
};

using Row = std::vector<const Column*>;

// The rows of one object by index. Rows differ once overrides and merges have edited them.
struct FilledObject {
  std::map<snmp::ObjectIndex, Row> Rows;
  bool Walked = false;  // otherwise only an augmenting object has brought it here
};

// Of two columns with one OID the later stays.
void Put(Row& row, const Column* column) {
  const auto same = std::ranges::find(row, column->OID, &Column::OID);
  if (same == row.end()) {
    row.push_back(column);
  } else {
    *same = column;
  }
}

snmptype::PolledAttribute Polled(const Column& column) {
  const def::ObjectAttribute& attribute = *column.Definition;
  // An unknown syntax becomes 0, and a rediscovery text other than the two named here means none.
  return {column.OID,
          {attribute.Name, def::LookupSyntax(attribute.Syntax).value_or(0), attribute.Tag},
          attribute.Rediscover == "OnChange"  ? RediscoveryMethodType::OnChange
          : attribute.Rediscover == "OnReset" ? RediscoveryMethodType::OnReset
                                              : RediscoveryMethodType::None};
}

// The stages must run in the order `Complete`, `Override`, `Augment`, `Build`. `Override` finds
// rows under each object's own name, and `Augment` moves them away from it, perhaps to a name
// without a definition, for which `columns_.at` would throw.
class Stages {
 public:
  Stages(const ObjectDefinitions& definitions, const inventory::ObjectInventory& previous)
      : definitions_(definitions), previous_(previous) {
    for (const auto& [name, object] : definitions) {
      // Creates the entry even if no OID parses, so that `columns_.at` works for each defined
      // object.
      auto& columns = columns_[name];
      for (const auto& [key, attribute] : object->Attributes) {
        // An OID that cannot be encoded cannot be asked for either.
        if (auto oid = snmp::OID::Parse(attribute.Oid))
          columns.emplace(key, Column{&attribute, std::move(*oid)});
      }
    }
  }

  void Complete(const ObjectResults& results) {
    for (const auto& [name, walked] : results) {
      if (!definitions_.contains(name)) continue;
      Row whole;
      for (const auto& [key, column] : columns_.at(name)) Put(whole, &column);

      std::vector<snmp::ObjectIndex> indexes;
      // After a failed walk the former indexes win over a partial result, which is used only if
      // there are none.
      if (walked.DiscoveryFailed) indexes = PreviousIndexes(name, whole);
      if (indexes.empty()) indexes = WalkedIndexes(name, walked);
      // An object that only brings override instances still enters, without rows.
      if (indexes.empty() && walked.OverrideInstanceMapping.empty()) continue;

      FilledObject& object = objects_[name];
      object.Walked = true;
      // An index seen twice keeps its first row. Each row starts with all the columns, since the
      // walk tells only which indexes exist.
      for (snmp::ObjectIndex& index : indexes) object.Rows.emplace(std::move(index), whole);
      overriding_.insert(walked.OverrideInstanceMapping.begin(),
                         walked.OverrideInstanceMapping.end());
      if (walked.OverrideFailed) KeepPreviousOverrides(name, whole);
    }
  }

  // Chooses between an overriding column and the one it replaces, index by index. If column .1.3.7
  // overrides another and .1.3.7.5 is known to exist, the replaced column leaves row .5 of its
  // object; otherwise .1.3.7 leaves its own row. `Remove` edits rows but adds or erases none, so
  // the iteration stays valid.
  void Override() {
    for (auto& [name, object] : objects_) {
      for (const auto& [key, column] : columns_.at(name)) {
        const def::ObjectAttributeOverride& replaced = column.Definition->Overrides;
        if (!replaced.IsSet()) continue;
        for (auto& [index, row] : object.Rows) {
          if (overriding_.contains(InstanceOID(column, index))) {
            Remove(replaced, index);
          } else {
            std::erase(row, &column);
          }
        }
      }
    }
  }

  void Augment() {
    for (const auto& [name, definition] : definitions_) {
      // This refers to a string in the definitions, not to a key of `objects_`, so it outlives the
      // extraction below.
      const snmp::ObjectName& target = EndOfChain(name);
      if (target == name) continue;
      const auto moved = objects_.extract(name);
      if (!moved) continue;
      for (const auto& [index, row] : moved.mapped().Rows) {
        // Creates the target object or row if it is absent. Such an object keeps `Walked` false,
        // and `Shape` then leaves out its index definition.
        Row& merged = objects_[target].Rows[index];
        for (const Column* const column : row) Put(merged, column);
      }
    }
  }

  inventory::ObjectInventory Build(inventory::RecordPool& pool) const {
    inventory::ObjectInventory built;
    for (const auto& [name, object] : objects_) {
      // Rows with the same columns are shaped once. If the columns come in another order, they are
      // shaped again, but sorting in `Shape` leads the pool to the same record.
      std::map<Row, snmptype::PolledObjectPtr> shapes;
      inventory::IndexInventory instances;
      for (const auto& [index, row] : object.Rows) {
        snmptype::PolledObjectPtr& shape = shapes[row];
        if (!shape) shape = pool.Object(Shape(name, object, row));
        // An index for which no record can be made is left out, and the other rows are kept.
        if (auto instance = pool.Instance(shape, index)) instances.push_back(std::move(*instance));
      }
      built.Set(name, std::move(instances));
    }
    return built;
  }

 private:
  static snmp::OID InstanceOID(const Column& column, const snmp::ObjectIndex& index) {
    return column.OID.WithIndex(index).value_or(snmp::OID());
  }

  // Null also for an attribute whose OID did not parse, since the constructor left it out.
  const Column* FindColumn(const snmp::ObjectName& object, const std::string& attribute) const {
    const auto columns = columns_.find(object);
    if (columns == columns_.end()) return nullptr;
    const auto column = columns->second.find(attribute);
    return column == columns->second.end() ? nullptr : &column->second;
  }

  // The object that the attributes of `name` are polled with. A cycle has no end, so its members
  // stay by themselves, and what leads into one stops there.
  const snmp::ObjectName& EndOfChain(const snmp::ObjectName& name) const {
    std::set<std::string_view> passed;
    const snmp::ObjectName* end = &name;
    // If A augments B and B augments A, the walk from A passes both, returns to A and ends there.
    // From C, which augments A, it ends at A too. A name without a definition also ends the chain
    // and is returned.
    while (passed.insert(*end).second) {
      const auto definition = definitions_.find(*end);
      if (definition == definitions_.end() || definition->second->Augments.empty()) break;
      end = &definition->second->Augments;
    }
    return *end;
  }

  std::vector<snmp::ObjectIndex> WalkedIndexes(const snmp::ObjectName& name,
                                               const WalkInstances& walked) const {
    std::vector<snmp::ObjectIndex> indexes;
    const Column* const column = FindColumn(name, definitions_.at(name)->DiscoveryAttribute);
    if (!column) return indexes;
    for (const snmp::OID& oid : walked.DiscoveryInstances) {
      if (oid == column->OID) indexes.emplace_back();  // the definition names the instance itself
      if (auto index = oid.IndexUnder(column->OID)) indexes.push_back(std::move(*index));
    }
    return indexes;
  }

  // The indexes at which any of `columns` of an object was polled until now.
  std::vector<snmp::ObjectIndex> PreviousIndexes(const snmp::ObjectName& name,
                                                 const Row& columns) const {
    std::vector<snmp::ObjectIndex> indexes;
    // Augmenting columns were stored under the end of the chain, so the search goes there. `ours`
    // then picks the instances that had one of this object's own columns.
    const inventory::IndexInventory* const instances = previous_.Get(EndOfChain(name));
    if (!instances) return indexes;
    const auto ours = [&](const snmptype::PolledAttribute& attribute) {
      return std::ranges::find(columns, attribute.OID, &Column::OID) != columns.end();
    };
    for (const snmptype::OIDInventoryPtr& instance : *instances) {
      if (std::ranges::any_of(instance->Object()->Attributes, ours))
        indexes.push_back(instance->Index());
    }
    return indexes;
  }

  // Stands in for a failed override walk. `Override` leaves an overriding column only at indexes
  // where its instance exists, so finding it in the previous inventory shows that the override
  // applied there.
  void KeepPreviousOverrides(const snmp::ObjectName& name, const Row& whole) {
    for (const Column* const column : whole) {
      if (!column->Definition->Overrides.IsSet()) continue;
      for (const snmp::ObjectIndex& index : PreviousIndexes(name, {column}))
        overriding_.insert(InstanceOID(*column, index));
    }
  }

  void Remove(const def::ObjectAttributeOverride& replaced, const snmp::ObjectIndex& index) {
    const Column* const column = FindColumn(replaced.Object, replaced.Attribute);
    const auto object = objects_.find(replaced.Object);
    if (!column || object == objects_.end()) return;
    const auto row = object->second.Rows.find(index);
    if (row == object->second.Rows.end()) return;
    // Compared by OID, as `Put` may have kept another column with the same one.
    std::erase_if(row->second, [&](const Column* other) { return other->OID == column->OID; });
  }

  snmptype::PolledObject Shape(const snmp::ObjectName& name, const FilledObject& object,
                               const Row& row) const {
    snmptype::PolledObject shape{.ObjectDefName = name};
    // The end of a chain may have no definition; its type and index definition then stay empty.
    if (const auto definition = definitions_.find(name); definition != definitions_.end()) {
      shape.ObjectType = definition->second->Type;
      if (object.Walked) shape.IndexDef = definition->second->Index;
    }
    for (const Column* const column : row) shape.Attributes.push_back(Polled(*column));
    // The pool compares whole objects, so equal sets of columns need one order to share a record.
    std::ranges::sort(shape.Attributes, {}, &snmptype::PolledAttribute::OID);
    return shape;
  }

  const ObjectDefinitions& definitions_;
  const inventory::ObjectInventory& previous_;
  std::map<snmp::ObjectName, std::map<std::string, Column>> columns_;  // by attribute key
  std::map<snmp::ObjectName, FilledObject> objects_;
  // The existing instances of overriding columns, from all objects together. `Complete` must have
  // seen every result before `Override` reads it, as a missing entry makes the overriding column
  // go.
  std::set<snmp::OID> overriding_;
};

}  // namespace

inventory::ObjectInventory BuildObjectInventory(const ObjectResults& results,
                                                const ObjectDefinitions& definitions,
                                                const inventory::ObjectInventory& previous,
                                                inventory::RecordPool& pool) {
  Stages stages(definitions, previous);
  stages.Complete(results);
  stages.Override();
  stages.Augment();
  return stages.Build(pool);
}

}  // namespace marrowgate::objectdiscovery
