/*
 * Encodes OIDs as a run of sequences, each an OID and a null, and decodes them again on request.
 */
#include "snmp/binding_list.h"

#include "snmp/ber.h"

namespace marrowgate::snmp {

BindingList::BindingList(std::span<const OID> oids) : size_(oids.size()) {
  BerWriter out;
  for (const OID& oid : oids) {
    out.Nest(kSequenceTag, [&] {
      out.Element(kOidTag, oid.Encoded());
      out.Element(kNullTag, {});
    });
  }
  encoded_ = out.Take();
  encoded_.shrink_to_fit();  // there is one list for every polled instance
}

OIDs BindingList::ToOIDs() const {
  OIDs oids;
  oids.reserve(size_);
  for (BerReader list(encoded_); !list.AtEnd();) {
    BerReader binding(list.Content(kSequenceTag));
    // An OID that does not decode becomes a default one, so later entries keep their places.
    oids.push_back(OID::FromEncoded(binding.Content(kOidTag)).value_or(OID()));
  }
  return oids;
}

}  // namespace marrowgate::snmp
