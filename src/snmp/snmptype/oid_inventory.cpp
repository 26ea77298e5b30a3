/*
 * Builds the shared record of one polled instance and finds which attribute an answered OID
 * belongs to. Make fixes the encoded index that Search later compares behind each column.
 */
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
    // What follows the column's own bytes is the encoded index.
    instance.encodedIndex_ = base::AsText(oid.Encoded().subspan(attribute.OID.Encoded().size()));
    oids.push_back(std::move(oid));
  }
  instance.oids_ = snmp::BindingList(oids);
  instance.indexParts_ = snmp::Split(index).value_or(std::vector<int64_t>());
  // Moved only now, because the loop and Split still read it.
  instance.index_ = std::move(index);
  instance.object_ = std::move(object);
  return std::make_shared<const OIDInventory>(std::move(instance));
}

const PolledAttribute* OIDInventory::Search(base::ByteView oid) const {
  for (const PolledAttribute& attribute : object_->Attributes) {
    if (IsInstance(oid, attribute)) return &attribute;
  }
  return nullptr;
}

}  // namespace marrowgate::snmptype
