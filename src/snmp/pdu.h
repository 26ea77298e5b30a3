#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/error.h"
#include "snmp/ber.h"
#include "snmp/binding_list.h"
#include "snmp/packet.h"

// Protocol data units (RFC 1157 and 3416): what a message carries, whatever its version.
namespace marrowgate::snmp {

/// Leaves `Version` and `Community` to the caller. The packet keeps no view into `pdu`.
Result<Packet> DecodePdu(const BerElement& pdu);

/// A value that is not of the kind that its type names is written as Null.
base::Bytes EncodePdu(const Packet& packet);

/// `maxRepetitions` is 0 for all but GetBulk.
base::Bytes EncodeRequestPdu(PduType type, int32_t id, const BindingList& oids,
                             uint32_t maxRepetitions = 0);

}  // namespace marrowgate::snmp
