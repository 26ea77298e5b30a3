/*
 * Writes addresses, IP header fields, multicast bits and the provider backbone tag. The address
 * functions share state through the record: several look whether a field is already there and then
 * leave it alone, so the order in which elements arrive decides which address and version remain.
 * Other functions write without looking.
 */
#include "translate/ip.h"

#include <string>

#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

bool IsUnspecified(const base::IPAddress& address) { return address.Unmapped().Number() == 0; }

// Of the addresses under one name the first stays.
bool AssignFirstAddress(Element& e) {
  const FieldName field = e.Field("ip.addr");
  // The result tells ipAddr that the address was not taken, so that it does not set a version
  // either.
  if (e.Has(field)) return false;
  e.Set(field, e.Raw());
  return true;
}

// The first address of a record decides its IP version.
void AssignFirstVersion(Element& e, const base::IPAddress& address) {
  if (e.Has("ip.version.name"_field)) return;
  e.Set("ip.version.ver"_field, address.Is4() ? 4U : 6U);
  e.Set("ip.version.name"_field, Value::Static(address.Is4() ? "IPv4" : "IPv6"));
}

void AssignFirstText(Element& e, FieldName field, const base::IPAddress& address) {
  if (!e.Has(field) && !IsUnspecified(address)) e.Set(field, address.String());
}

Value DscpName(uint64_t dscp) {
  const auto name = netenum::IetfDscpName(dscp);
  // A code without a name becomes its digits, not the "unknown (7)" form of SetName.
  return name ? Value::Static(*name) : std::to_string(dscp);
}

}  // namespace

void ipAddr(Element& e, const base::IPAddress& address) {
  if (AssignFirstAddress(e)) AssignFirstVersion(e, address);
}

void ipAddrNotZero(Element& e) {
  const auto text = e.Raw().AsText();
  const auto address = text ? base::IPAddress::Parse(*text) : e.Raw().AsAddress();
  if (address && !IsUnspecified(*address)) ipAddr(e, address->Unmapped());
}

void ipAddrNoVersion(Element& e) { AssignFirstAddress(e); }

void ipAddrString(Element& e, const base::IPAddress& address) {
  // Writes without asking Has, unlike ipAddrStringNotZero, and takes an unspecified address as
  // well.
  e.Set("ip.addr", address.String());
}

void ipAddrStringNotZero(Element& e, const base::IPAddress& address) {
  AssignFirstText(e, e.Field("ip.addr"), address);
}

void ipAddrStringNoSuffix(Element& e, const base::IPAddress& address) { e.Set(address.String()); }

void ipAddrStringNoSuffixNotZero(Element& e, const base::IPAddress& address) {
  AssignFirstText(e, e.IE.Name, address);
}

void ipAddrFromString(Element& e, std::string_view text) {
  if (const auto address = base::IPAddress::Parse(text)) e.Set("ip.addr", address->Mapped());
}

void ipSubnetMaskSize(Element& e, uint64_t size) {
  if (size != 0) e.Set("ip.subnet.mask_size", size);
}

void ipVersion(Element& e, uint64_t version) {
  e.Set("ver", version);
  if (const auto name = netenum::IanaIPVerName(version)) e.Set("name", Value::Static(*name));
}

void ipTos(Element& e, uint64_t tos) {
  e.SetEnum(netenum::IetfEcnName, "ecn.id", "ecn.name", tos & 3);
  // The shift binds before the mask: a byte of 184 gives DSCP 46 and, from its low two bits, ECN
  // 0.
  const uint64_t dscp = tos >> 2 & 63;
  e.SetKey("dscp.id", dscp);
  e.Set("dscp.name", DscpName(dscp));
}

void ipDscp(Element& e, uint64_t dscp) {
  e.SetKey("id", dscp);
  e.Set("name", DscpName(dscp));
}

// The header counts offsets in blocks of 8 bytes, so 185 is 1480.
void ipFragOffset(Element& e, uint64_t blocks) { e.Set(blocks * 8); }

// The header length comes in 32-bit words, so 5 is 20 bytes.
void ipV4Ihl(Element& e, uint64_t words) { e.Set(words * 4); }

void multicastBits(Element& e, uint64_t bits) {
  if (bits == 0) return;
  e.Set("v4.flag", bits & 1);
  e.Set("v6.transient", bits >> 3 & 1);
  // 0x58 gives a v4 flag of 0, a transient bit of 1 and scope 5.
  e.SetEnum(netenum::IanaMCastV6AddrScopeName, "v6.scope.id", "v6.scope.name", bits >> 4);
}

// The I-TAG of IEEE 802.1ah, and the customer's addresses after it.
void ieeePbbServiceInstanceTag(Element& e, base::ByteView tag) {
  // Exactly 4 bytes of tag and two addresses of 6 bytes; the fixed offsets below depend on it.
  if (tag.size() != 16) return;
  const uint64_t tci = tag[0];
  e.Set("i_tag.tci", tci);
  // The top three bits are the priority and the next one the drop bit: 0xB0 gives 5 and 1.
  e.SetEnum(netenum::IeeeVlanPcpName, "i_tag.pcp.id", "i_tag.pcp.name", tci >> 5);
  e.SetEnum(netenum::IetfSnmpV2TcTruthValueUnkFalseName, "i_tag.dei.id", "i_tag.dei.name",
            tci >> 4 & 1);
  e.Set("i_tag.sid", base::BigBytesToUint24(tag.subspan(1, 3)));
  e.Set("cust.dst.mac.addr", base::EncodeHex(tag.subspan(4, 6), ":"));
  e.Set("cust.src.mac.addr", base::EncodeHex(tag.subspan(10, 6), ":"));
}

}  // namespace marrowgate::translate
