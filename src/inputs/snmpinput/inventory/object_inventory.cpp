/*
 * Keeps the polled instances of one device by object name, sorted so that an index is found by
 * binary search. Drops go through `Without`, which makes a reduced object in the pool, and
 * `Reshape`, which points the inventory's entry at a new record. Whoever holds the old record
 * keeps it unchanged.
 */
#include "inputs/snmpinput/inventory/object_inventory.h"

#include <algorithm>
#include <utility>

namespace marrowgate::inventory {
namespace {

using snmptype::OIDInventoryPtr;
using snmptype::PolledAttribute;
using snmptype::PolledObjectPtr;

// Shorter first, so that ".9" comes before ".10".
std::pair<size_t, std::string_view> Rank(std::string_view index) { return {index.size(), index}; }
auto RankOf(const OIDInventoryPtr& instance) { return Rank(instance->Index()); }

// Returns the very same pointer if nothing matches, which is how `Reshape` sees that there is
// nothing to do. Otherwise a copy is reduced, and the pool may answer with an equal object that it
// already knows.
template <typename Predicate>
PolledObjectPtr Without(const PolledObjectPtr& object, Predicate dropped, RecordPool& pool) {
  if (std::ranges::none_of(object->Attributes, dropped)) return object;
  snmptype::PolledObject reduced = *object;
  std::erase_if(reduced.Attributes, dropped);
  return pool.Object(std::move(reduced));
}

void Reshape(OIDInventoryPtr& instance, const PolledObjectPtr& object, RecordPool& pool) {
  if (object == instance->Object()) return;
  // If the pool cannot make the new record, the instance keeps its old one.
  instance = pool.Instance(object, instance->Index()).value_or(instance);
}

}  // namespace

void ObjectInventory::Set(const snmp::ObjectName& object, IndexInventory instances) {
  // `Find` searches by the same rank, so the order set here must survive each later change.
  std::ranges::sort(instances, {}, RankOf);
  objects_[object] = std::move(instances);
}

const IndexInventory* ObjectInventory::Get(const snmp::ObjectName& object) const {
  const auto found = objects_.find(object);
  return found == objects_.end() ? nullptr : &found->second;
}

size_t ObjectInventory::TotalObjectInstancesCount() const {
  size_t count = 0;
  for (const auto& [name, instances] : objects_) count += instances.size();
  return count;
}

std::vector<OIDInventoryPtr> ObjectInventory::OIDInventories(std::string_view objectType) const {
  std::vector<OIDInventoryPtr> selected;
  for (const auto& [name, instances] : objects_) {
    // The first instance's type stands for them all; an empty list has no type to compare.
    if (instances.empty() || instances.front()->Object()->ObjectType != objectType) continue;
    std::ranges::copy_if(instances, std::back_inserter(selected),
                         [](const OIDInventoryPtr& instance) { return !instance->OIDs().Empty(); });
  }
  return selected;
}

std::optional<size_t> ObjectInventory::DropObject(const snmp::ObjectName& object) {
  const auto dropped = objects_.extract(object);
  // A known object without instances gives 0, an unknown one gives nothing.
  return dropped ? std::optional(dropped.mapped().size()) : std::nullopt;
}

bool ObjectInventory::DropObjectInstance(const snmp::ObjectName& object,
                                         const snmp::ObjectIndex& index) {
  OIDInventoryPtr* const instance = Find(object, index);
  if (!instance) return false;
  IndexInventory& instances = objects_.at(object);
  // `Find` returns a pointer into this vector, so the difference is the position. Erasing keeps
  // the others in order.
  instances.erase(instances.begin() + (instance - instances.data()));
  return true;
}

bool ObjectInventory::DropObjectAttribute(const snmp::ObjectName& object,
                                          const snmp::OID& attribute, RecordPool& pool) {
  const auto found = objects_.find(object);
  if (found == objects_.end()) return false;
  // The given OID is a prefix by arcs: .1.3.1 takes that attribute, but not .1.3.10.
  const auto belongs = [&](const PolledAttribute& polled) {
    return polled.OID.StartsWith(attribute);
  };
  PolledObjectPtr before;  // neighbours nearly always share their object
  PolledObjectPtr after;
  for (OIDInventoryPtr& instance : found->second) {
    // A run of instances with one object calls `Without` once. `before` owns the old object, so
    // its address cannot be reused while it is compared, even after the instances have moved on.
    if (instance->Object() != before) {
      before = instance->Object();
      after = Without(before, belongs, pool);
    }
    Reshape(instance, after, pool);
  }
  return true;
}

bool ObjectInventory::DropObjectAttributeInstance(const snmp::ObjectName& object,
                                                  const snmp::ObjectIndex& index,
                                                  const snmp::OID& instanceOID, RecordPool& pool) {
  OIDInventoryPtr* const instance = Find(object, index);
  if (!instance) return false;
  // An instance OID leads to its attribute, as .1.3.10.9 does to .1.3.10.
  if (const PolledAttribute* const dropped = (*instance)->Find(instanceOID, 0)) {
    const auto same = [&](const PolledAttribute& polled) { return polled.OID == dropped->OID; };
    // `dropped` points into the old record. `Without` is done with it before `Reshape` replaces
    // that record.
    Reshape(*instance, Without((*instance)->Object(), same, pool), pool);
  }
  return true;
}

OIDInventoryPtr* ObjectInventory::Find(const snmp::ObjectName& object,
                                       const snmp::ObjectIndex& index) {
  const auto found = objects_.find(object);
  if (found == objects_.end()) return nullptr;
  // The search stops at the first index that does not rank lower, which may be a different one, so
  // it is compared below. The pointer holds only until the vector changes.
  const auto instance = std::ranges::lower_bound(found->second, Rank(index), {}, RankOf);
  return instance != found->second.end() && (*instance)->Index() == index ? &*instance : nullptr;
}

}  // namespace marrowgate::inventory
