#include "snmp/binding_list.h"

#include "snmp/ber.h"

namespace marrowgate::snmp {

BindingList::BindingList(std::span<const OID> oids) : size_(oids.size()) {
  constexpr size_t kFraming = 6;
  size_t room = 0;
  for (const OID& oid : oids) room += oid.Encoded().size() + kFraming;
  BerWriter out(room);
  for (const OID& oid : oids) {
    out.Nest(kSequenceTag, [&] {
      out.Element(kOidTag, oid.Encoded());
      out.Element(kNullTag, {});
    });
  }
  encoded_ = out.Take();
}

OIDs BindingList::ToOIDs() const {
  OIDs oids;
  oids.reserve(size_);
  for (BerReader list(encoded_); !list.AtEnd();) {
    BerReader binding(list.Content(kSequenceTag));
    oids.push_back(OID::FromEncoded(binding.Content(kOidTag)).value_or(OID()));
  }
  return oids;
}

}  // namespace marrowgate::snmp
