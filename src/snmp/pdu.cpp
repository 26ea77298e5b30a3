/*
 * Translates between packets and the BER bytes of a PDU. Decoding reads the head, which has one
 * layout for version-1 traps and another for the rest, and then the bindings, whose values are
 * converted according to their tags. Encoding mirrors this with nested writers. Broken framing
 * fails the whole PDU, whereas a well-framed value that cannot be read costs only that value.
 * Requests take a shorter way, because their list of bindings arrives already encoded.
 */
#include "snmp/pdu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace marrowgate::snmp {
namespace {

using jzdata::Value;

constexpr uint8_t Tag(auto code) { return static_cast<uint8_t>(code); }

// An Opaque wraps a float as this byte, the type's code, the length and the number.
constexpr uint8_t kOpaqueExtension = 0x9f;
constexpr size_t kOpaqueHeadSize = 3;

/// A status or an index out of range must not wrap round to 0, which means "none".
template <typename T>
T Saturated(int64_t number) {
  // The comparison is unsigned, so a negative number counts as huge and also ends at the maximum:
  // for 8 bits, both 256 and -1 give 255.
  return static_cast<T>(std::min<uint64_t>(number, std::numeric_limits<T>::max()));
}

// The size must fit exactly. A float takes 3 + 4 = 7 bytes, as in 9f 78 04 3f c0 00 00 for 1.5;
// with a byte more or less, the content is no wrapped float.
bool Wraps(base::ByteView opaque, Asn1BER type, size_t size) {
  return opaque.size() == kOpaqueHeadSize + size && opaque[0] == kOpaqueExtension &&
         opaque[1] == Tag(type) && opaque[2] == size;
}

Value DecodeOpaque(base::ByteView content, Asn1BER& type) {
  if (Wraps(content, Asn1BER::OpaqueFloat, sizeof(float))) {
    type = Asn1BER::OpaqueFloat;
    return base::BigBytesToFloat32(content.subspan(kOpaqueHeadSize));
  }
  if (Wraps(content, Asn1BER::OpaqueDouble, sizeof(double))) {
    type = Asn1BER::OpaqueDouble;
    return base::BigBytesToFloat64(content.subspan(kOpaqueHeadSize));
  }
  // Neither wrapping fits, so the type stays Opaque and the bytes are kept as they came.
  return Value::FromBytes(content);
}

/// Corrects `type` where the content calls for another.
Value DecodeValue(base::ByteView content, Asn1BER& type) {
  switch (type) {
    case Asn1BER::Integer:
      // A number that cannot be read leaves the switch, as do the other failures below, and ends
      // as an unknown type.
      if (const auto number = BerSigned(content)) return *number;
      break;
    case Asn1BER::Counter32:
    case Asn1BER::Gauge32:
    case Asn1BER::Counter64:
      if (const auto number = BerUnsigned(content)) return *number;
      break;
    case Asn1BER::TimeTicks:
    case Asn1BER::Uinteger32:
      // Judged by value and not by length: 00 ff ff ff ff takes five bytes but fits in 32 bits,
      // while 01 00 00 00 00 does not.
      if (const auto number = BerUnsigned(content); number && *number >> 32 == 0) return *number;
      break;
    case Asn1BER::OctetString: return Value::FromBytes(content);
    case Asn1BER::Opaque: return DecodeOpaque(content, type);
    case Asn1BER::ObjectIdentifier:
      if (const auto oid = OID::FromEncoded(content)) return oid->String();
      break;
    case Asn1BER::IPAddress:
      // An address without bytes keeps its type and has no value, instead of becoming unknown.
      if (content.empty()) return {};
      if (const auto address = base::IPAddress::FromBytes(content)) return address->String();
      break;
    case Asn1BER::Null:
    case Asn1BER::NoSuchObject:
    case Asn1BER::NoSuchInstance:
    case Asn1BER::EndOfMibView: return {};
    default: break;
  }
  // The binding stays in the list with its OID, so that the positions of the others, which the
  // error index refers to, do not shift.
  type = Asn1BER::UnknownType;
  return {};
}

Result<VarBinds> DecodeBindings(base::ByteView content) {
  size_t count = 0;
  // A first pass only counts, so that the vector can reserve its room at once.
  for (BerReader list(content); !list.AtEnd(); list.Next()) ++count;
  VarBinds bindings;
  bindings.reserve(count);
  for (BerReader list(content); !list.AtEnd();) {
    BerReader binding(list.Content(kSequenceTag));
    auto oid = OID::FromEncoded(binding.Content(kOidTag));
    const BerElement value = binding.Next();
    // Checked once, after both reads, and before anything taken from them is used. The number in
    // the message counts from 1.
    if (binding.Failed() || !oid) return Fail("malformed binding {}", bindings.size() + 1);
    auto type = static_cast<Asn1BER>(value.Tag);
    // The order matters: a braced list is evaluated from left to right, so `type` is copied after
    // DecodeValue may have corrected it.
    bindings.push_back({DecodeValue(value.Content, type), std::move(*oid), type});
  }
  return bindings;
}

// The reads follow the order of the fields on the wire. Framing errors are left to the caller's
// check of `in`; an enterprise or time that is framed well but unreadable falls back to an empty
// OID or 0.
void DecodeTrapHead(BerReader& in, Packet& packet) {
  packet.Enterprise = OID::FromEncoded(in.Content(kOidTag)).value_or(OID()).String();
  if (const auto address = base::IPAddress::FromBytes(in.Content(Tag(Asn1BER::IPAddress)))) {
    // Kept in the mapped form of 16 bytes; EncodeAddress turns it back before writing.
    packet.AgentAddress = address->Mapped();
  }
  packet.GenericTrap = in.Integer();
  packet.SpecificTrap = in.Integer();
  packet.SysUpTime =
      static_cast<uint32_t>(BerUnsigned(in.Content(Tag(Asn1BER::TimeTicks))).value_or(0));
}

// Text that does not parse is written as the encoding of an empty OID, since there is no way to
// report an error here.
void EncodeOid(BerWriter& out, std::string_view text) {
  out.Element(kOidTag, OID::Parse(text).value_or(OID()).Encoded());
}

void EncodeAddress(BerWriter& out, const std::optional<base::IPAddress>& address) {
  out.Element(Tag(Asn1BER::IPAddress), address ? address->Unmapped().Bytes() : base::ByteView());
}

template <typename Float>
void EncodeFloat(BerWriter& out, Asn1BER type, Float number) {
  // The number goes out with its highest byte first, so a little-endian machine has to reverse its
  // bytes.
  auto bytes = std::bit_cast<std::array<uint8_t, sizeof number>>(number);
  if constexpr (std::endian::native == std::endian::little) std::ranges::reverse(bytes);
  out.Nest(Tag(Asn1BER::Opaque), [&] {
    out.Raw(std::array{kOpaqueExtension});
    out.Element(Tag(type), bytes);
  });
}

// The kind of the value chooses the encoding, and `type` supplies the tag. Text is written only
// for object identifiers and addresses.
void EncodeValue(BerWriter& out, Asn1BER type, const Value& value) {
  if (const auto number = value.AsInt()) return out.Integer(*number, Tag(type));
  if (const auto number = value.AsUint()) return out.Integer(*number, Tag(type));
  if (const auto number = value.AsFloat32()) return EncodeFloat(out, type, *number);
  if (const auto number = value.AsFloat64()) return EncodeFloat(out, type, *number);
  if (const auto bytes = value.AsBytes()) return out.Element(Tag(type), *bytes);
  const std::string_view text = value.AsText().value_or("");
  if (type == Asn1BER::ObjectIdentifier) return EncodeOid(out, text);
  if (type == Asn1BER::IPAddress) return EncodeAddress(out, base::IPAddress::Parse(text));
  // Exceptions such as NoSuchInstance are told apart by their tag alone, so they must keep it;
  // whatever else is left becomes Null.
  out.Element(IsException(type) ? Tag(type) : kNullTag, {});
}

void EncodeHead(BerWriter& out, const Packet& packet) {
  if (packet.Type == PduType::TrapV1) {
    EncodeOid(out, packet.Enterprise);
    EncodeAddress(out, packet.AgentAddress);
    out.Integer(packet.GenericTrap);
    out.Integer(packet.SpecificTrap);
    out.Integer(packet.SysUpTime, Tag(Asn1BER::TimeTicks));
  } else {
    out.Integer(packet.RequestID);
    out.Integer(static_cast<int>(packet.Error));
    out.Integer(packet.WireErrorIndex);
  }
}

}  // namespace

Result<Packet> DecodePdu(const BerElement& pdu) {
  if (pdu.Tag < Tag(PduType::Get) || pdu.Tag > Tag(PduType::Report)) {
    return Fail("unknown PDU type {:#x}", pdu.Tag);
  }
  Packet packet{.Type = static_cast<PduType>(pdu.Tag)};
  BerReader in(pdu.Content);
  if (packet.Type == PduType::TrapV1) {
    DecodeTrapHead(in, packet);
  } else {
    packet.RequestID = static_cast<int32_t>(in.Integer());
    packet.Error = static_cast<ErrorStatus>(Saturated<uint8_t>(in.Integer()));
    packet.WireErrorIndex = Saturated<uint32_t>(in.Integer());
  }
  const base::ByteView bindings = in.Content(kSequenceTag);
  // One check covers the head and the frame of the list, and has to precede the decoding of the
  // bindings.
  if (in.Failed()) return Fail("malformed PDU");
  ASSIGN_OR_RETURN(packet.VarBinds, DecodeBindings(bindings));
  return packet;
}

base::Bytes EncodePdu(const Packet& packet) {
  BerWriter out;
  out.Nest(Tag(packet.Type), [&] {
    EncodeHead(out, packet);
    out.Nest(kSequenceTag, [&] {
      for (const VarBind& binding : packet.VarBinds) {
        out.Nest(kSequenceTag, [&] {
          out.Element(kOidTag, binding.OID.Encoded());
          EncodeValue(out, binding.Type, binding.Value);
        });
      }
    });
  });
  return out.Take();
}

base::Bytes EncodeRequestPdu(PduType type, int32_t id, const BindingList& oids,
                             uint32_t maxRepetitions) {
  BerWriter out(oids.Encoded().size());
  out.Nest(Tag(type), [&] {
    out.Integer(id);
    // GetBulk reads this field as its count of non-repeaters and the next as its repetitions; in
    // other requests they are the error status and index.
    out.Integer(0);
    // The field is a signed 32-bit number on the wire, so 4294967295 is lowered to 2147483647.
    out.Integer(std::min<uint32_t>(maxRepetitions, std::numeric_limits<int32_t>::max()));
    out.Element(kSequenceTag, oids.Encoded());
  });
  return out.Take();
}

}  // namespace marrowgate::snmp
