#include "snmp/snmptype/oid_inventory.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace marrowgate::snmptype {

Result<OIDInventoryPtr> OIDInventory::Make(PolledObjectPtr object, snmp::ObjectIndex index) {
  OIDInventory instance;
  snmp::OIDs oids;
  oids.reserve(object->Attributes.size());
  for (const PolledAttribute& attribute : object->Attributes) {
    ASSIGN_OR_RETURN(snmp::OID oid, attribute.OID.WithIndex(index));
    instance.encodedIndex_ = base::AsText(oid.Encoded().subspan(attribute.OID.Encoded().size()));
    oids.push_back(std::move(oid));
  }
  instance.oids_ = snmp::BindingList(oids);
  instance.indexParts_ = snmp::Split(index).value_or(std::vector<int64_t>());
  instance.index_ = std::move(index);
  instance.object_ = std::move(object);
  return std::make_shared<const OIDInventory>(std::move(instance));
}

const PolledAttribute* OIDInventory::Find(const snmp::OID& oid, size_t position) const {
  std::string_view column = base::AsText(oid.Encoded());
  // An index is mostly a byte or two, for which this beats the call behind `ends_with`.
  const auto differs =
      std::mismatch(encodedIndex_.rbegin(), encodedIndex_.rend(), column.rbegin(), column.rend());
  if (differs.first != encodedIndex_.rend()) return nullptr;
  column.remove_suffix(encodedIndex_.size());

  const auto matches = [&](const PolledAttribute& attribute) {
    return base::AsText(attribute.OID.Encoded()) == column;
  };
  const std::vector<PolledAttribute>& attributes = object_->Attributes;
  if (position < attributes.size() && matches(attributes[position])) return &attributes[position];
  const auto found = std::ranges::find_if(attributes, matches);
  return found == attributes.end() ? nullptr : &*found;
}

}  // namespace marrowgate::snmptype
