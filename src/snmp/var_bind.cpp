/*
 * Renders variable bindings as readable text: the OID, the type's name and the value.
 * VarBind::String picks the form of the value by its type, and octets that hold no bytes fall back
 * to the general form.
 */
#include "snmp/var_bind.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"

namespace marrowgate::snmp {
namespace {

// As Latin-1, in which the no-break space and the soft hyphen are not printable.
bool IsPrintable(uint8_t byte) {
  // Leaves out 0x00 to 0x1f and 0x7f to 0xa0, the control characters among them; 0xe9 passes.
  return (byte >= 0x20 && byte < 0x7f) || (byte > 0xa0 && byte != 0xad);
}

std::string DefaultForm(const jzdata::Value& value) {
  // Each accessor yields nothing if the value is of another kind, so the first that answers
  // decides. A null value passes them all.
  if (const auto number = value.AsInt()) return fmt::to_string(*number);
  if (const auto number = value.AsUint()) return fmt::to_string(*number);
  if (const auto number = value.AsFloat32()) return fmt::to_string(*number);
  if (const auto number = value.AsFloat64()) return fmt::to_string(*number);
  if (const auto text = value.AsText()) return std::string(*text);
  // Bytes appear as decimal numbers: [1 2 255].
  if (const auto bytes = value.AsBytes()) return fmt::format("[{}]", fmt::join(*bytes, " "));
  return "<nil>";
}

std::string OctetsForm(const jzdata::Value& value) {
  // Looks the same as an empty string, not like the general form's <nil>.
  if (value.IsNull()) return R"("")";
  const auto bytes = value.AsBytes();
  if (!bytes) return DefaultForm(value);
  // One unprintable byte turns the whole value into hex: "Hi" is quoted, but with a zero byte
  // after it becomes 48 69 00.
  return std::ranges::all_of(*bytes, IsPrintable) ? base::Quote(base::AsText(*bytes))
                                                  : base::EncodeHex(*bytes, " ");
}

}  // namespace

std::string_view String(Asn1BER type) {
  // Without a default, compilers can warn of an enumerator that has no case; other numbers reach
  // the empty text below.
  switch (type) {
    case Asn1BER::UnknownType: return "EndOfContents|UnknownType";
    case Asn1BER::Boolean: return "Boolean";
    case Asn1BER::Integer: return "Integer";
    case Asn1BER::BitString: return "BitString";
    case Asn1BER::OctetString: return "OctetString";
    case Asn1BER::Null: return "Null";
    case Asn1BER::ObjectIdentifier: return "ObjectIdentifier";
    case Asn1BER::ObjectDescription: return "ObjectDescription";
    case Asn1BER::IPAddress: return "IPAddress";
    case Asn1BER::Counter32: return "Counter32";
    case Asn1BER::Gauge32: return "Gauge32";
    case Asn1BER::TimeTicks: return "TimeTicks";
    case Asn1BER::Opaque: return "Opaque";
    case Asn1BER::NsapAddress: return "NsapAddress";
    case Asn1BER::Counter64: return "Counter64";
    case Asn1BER::Uinteger32: return "Uinteger32";
    case Asn1BER::OpaqueFloat: return "OpaqueFloat";
    case Asn1BER::OpaqueDouble: return "OpaqueDouble";
    case Asn1BER::NoSuchObject: return "NoSuchObject";
    case Asn1BER::NoSuchInstance: return "NoSuchInstance";
    case Asn1BER::EndOfMibView: return "EndOfMibView";
  }
  return "";
}

std::string VarBind::String() const {
  // Only these two types get quotes or hex; an Integer of 5 ends in "Integer: 5".
  const bool octets = Type == Asn1BER::OctetString || Type == Asn1BER::BitString;
  return fmt::format("{} = {}: {}", OID.String(), snmp::String(Type),
                     octets ? OctetsForm(Value) : DefaultForm(Value));
}

}  // namespace marrowgate::snmp
