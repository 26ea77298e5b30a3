/*
 * Looks up equal records among weak pointers and makes a new one only if none is alive. Each
 * method holds the lock from search to insertion, so two threads cannot make the same record
 * twice.
 */
#include "inputs/snmpinput/inventory/record_pool.h"

namespace marrowgate::inventory {

using snmptype::OIDInventoryPtr;
using snmptype::PolledObjectPtr;

PolledObjectPtr RecordPool::Object(snmptype::PolledObject object) {
  const auto records = records_.Lock();
  // One name can have several shapes, as devices lose different attributes. Expired entries are
  // removed on the way.
  for (auto [entry, end] = records->Objects.equal_range(object.ObjectDefName); entry != end;) {
    PolledObjectPtr known = entry->second.lock();
    if (known && *known == object) return known;
    entry = known ? std::next(entry) : records->Objects.erase(entry);
  }
  auto made = std::make_shared<const snmptype::PolledObject>(std::move(object));
  records->Objects.emplace(made->ObjectDefName, made);
  return made;
}

Result<OIDInventoryPtr> RecordPool::Instance(const PolledObjectPtr& object,
                                             const snmp::ObjectIndex& index) {
  const auto records = records_.Lock();
  // The limit starts at 0, so the first call sweeps an empty map and sets it to 1024. With 600
  // live entries left, the next limit is 2224.
  if (records->Instances.size() >= records->SweepAt) records->ForgetExpired();
  // If `Make` fails, an empty weak pointer stays behind; it counts as expired and goes in the next
  // sweep.
  auto& entry = records->Instances[{object.get(), index}];
  if (OIDInventoryPtr known = entry.lock()) return known;
  ASSIGN_OR_RETURN(OIDInventoryPtr made, snmptype::OIDInventory::Make(object, index));
  entry = made;
  return made;
}

void RecordPool::Records::ForgetExpired() {
  std::erase_if(Instances, [](const auto& entry) { return entry.second.expired(); });
  SweepAt = 2 * Instances.size() + 1024;  // by doubling, a sweep costs a constant for each entry
}

}  // namespace marrowgate::inventory
