/*
 * Reads IP and hardware addresses out of the various shapes in which SNMP delivers them, and
 * writes them as fields. The IpAddress template of the header calls rawToIpAddress, applies the
 * rule for zeros and passes the result to one of the snmpIpAddress writers. Hardware addresses go
 * through AssignHwAddress, which formats short byte strings on the stack and leaves the rest to
 * rawToHardwareAddress.
 */
#include "translate/snmp_types.h"

#include <algorithm>

#include "translate/numbers.h"
#include "translate/routing.h"

namespace marrowgate::translate {
namespace {

std::optional<base::IPAddress> ReadAddress(const Value& value) {
  if (const auto text = value.AsText()) return base::IPAddress::Parse(*text);
  if (const auto bytes = value.AsBytes()) return base::IPAddress::FromBytes(*bytes);
  if (const auto number = ReadInteger(value)) return base::IPAddress::FromNumber(*number, 4);
  return value.AsAddress();
}

/// The form of `rawToHardwareAddress` for the usual lengths, made without allocating.
class ShortHwAddress {
 public:
  static constexpr size_t kMaxBytes = 8;

  // Each byte takes three characters and the final colon is not counted, so 6 bytes give 17. No
  // bytes would wrap the size around, so callers must rule that out first.
  explicit ShortHwAddress(base::ByteView bytes) : size_(bytes.size() * 3 - 1) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    char* out = text_;
    for (const uint8_t byte : bytes) {
      *out++ = kDigits[byte >> 4];
      *out++ = kDigits[byte & 15];
      *out++ = ':';
    }
  }

  // The view points into this object and must not outlive it.
  std::string_view Text() const { return {text_, size_}; }

 private:
  char text_[3 * kMaxBytes];
  size_t size_;
};

}  // namespace

std::optional<base::IPAddress> rawToIpAddress(const Value& value) {
  const auto address = ReadAddress(value);
  return address ? address->Unmapped() : address;
}

std::string rawToHardwareAddress(const Value& value) {
  if (const auto bytes = value.AsBytes()) return base::EncodeHex(*bytes, ":");
  base::Bytes octets;
  for (const Value& item : value.Items()) {
    const auto number = ReadInteger(item);
    // One item that is no octet voids the whole address.
    if (!number || *number > 255) return {};
    octets.push_back(static_cast<uint8_t>(*number));
  }
  return base::EncodeHex(octets, ":");
}

void AssignHwAddress(Element& e, std::string_view suffix, Zeros zeros) {
  if (const auto bytes = e.Raw().AsBytes(); bytes && bytes->size() <= ShortHwAddress::kMaxBytes) {
    if (bytes->empty()) return;
    // Zeros count as an empty address just at the lengths 6 and 8; four zero bytes are still
    // written.
    const bool zero = (bytes->size() == 6 || bytes->size() == 8) &&
                      std::ranges::all_of(*bytes, [](uint8_t byte) { return byte == 0; });
    if (!(zero && zeros == Zeros::Skipped)) e.Set(suffix, ShortHwAddress(*bytes).Text());
    return;
  }
  // Lists of integers and strings of more than 8 bytes come here. The zero test compares text, for
  // the same two lengths as above.
  const std::string text = rawToHardwareAddress(e.Raw());
  const bool zero = text == "00:00:00:00:00:00" || text == "00:00:00:00:00:00:00:00";
  if (!text.empty() && !(zero && zeros == Zeros::Skipped)) e.Set(suffix, text);
}

void snmpIpAddress(Element& e, const base::IPAddress& address) { e.Set("ip.addr", address); }

void snmpIpAddressNoSuffix(Element& e, const base::IPAddress& address) { e.Set(address); }

void snmpIpAddressAsID(Element& e, const base::IPAddress& address) { e.Set(address.String()); }

void snmpIpAddressAsUnsigned32(Element& e, const base::IPAddress& address) {
  if (address.Is4()) e.Set(base::BigBytesToUint32(address.Bytes()));
}

// An address, which in a VPN follows its route distinguisher.
void snmpIpAddrRoutePrefix(Element& e, base::ByteView bytes) {
  // The distinguisher takes 8 bytes, before an IPv4 address (8 + 4) or an IPv6 one (8 + 16). If it
  // can't be assigned, the address is not written either.
  if (bytes.size() == 12 || bytes.size() == 24) {
    if (!AssignRouteDistinguisher(e, e.Field("route_dist"), bytes)) return;
    bytes = bytes.subspan(8);
  }
  if (const auto prefix = base::IPAddress::FromBytes(bytes)) e.Set(prefix->Unmapped());
}

// The default route of a VPN is not zero: it has a distinguisher.
void snmpIpAddrRoutePrefixNotZero(Element& e, base::ByteView bytes) {
  const auto address = rawToIpAddress(e.Raw());
  // A value that reads as an address is judged by its number. Otherwise one nonzero byte anywhere,
  // distinguisher included, is enough.
  if (address ? address->Number() != 0 : std::ranges::any_of(bytes, std::identity())) {
    snmpIpAddrRoutePrefix(e, bytes);
  }
}

}  // namespace marrowgate::translate
