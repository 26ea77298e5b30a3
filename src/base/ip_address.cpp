/*
 * Parses, formats, classifies and compares IPv4 and IPv6 addresses and prefixes. An address holds
 * its bytes in network order, with a size that tells the families apart; arithmetic goes through
 * `Number`, a 128-bit integer, and back through `FromNumber`. `IPPrefix::Contains` treats an
 * IPv4-mapped IPv6 address as the IPv4 address inside it, and the checks for private, multicast
 * and broadcast addresses inherit that by testing against fixed tables of prefixes.
 */
#include "base/ip_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "base/text.h"

namespace marrowgate::base {
namespace {

constexpr std::array<uint8_t, 12> kMappedLead = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

constexpr IPPrefix Network(size_t size, std::initializer_list<uint8_t> lead, int length) {
  std::array<uint8_t, 16> bytes{};
  std::copy(lead.begin(), lead.end(), bytes.begin());
  return {*IPAddress::FromBytes({bytes.data(), size}), length};
}

constexpr IPPrefix kMulticast[] = {Network(4, {224}, 4), Network(16, {0xff}, 8)};
// Only the limited broadcast address matches; the broadcast address of a particular subnet cannot
// be told from the address alone.
constexpr IPPrefix kBroadcast = Network(4, {255, 255, 255, 255}, 32);
constexpr IPPrefix kPrivateUnicast[] = {
    Network(4, {10}, 8),
    Network(4, {172, 16}, 12),
    Network(4, {192, 168}, 16),
    Network(4, {169, 254}, 16),
    Network(4, {127}, 8),
    Network(16, {0xfc}, 7),
    Network(16, {0xfe, 0x80}, 10),
    Network(16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128),
};

bool InAny(std::span<const IPPrefix> networks, const IPAddress& address) {
  return std::ranges::any_of(networks, [&](const IPPrefix& net) { return net.Contains(address); });
}

Uint128 HostMask(const IPPrefix& prefix) {
  const int hostBits = prefix.Address.BitCount() - prefix.Length;
  // Shifting a 128-bit number by 128 is undefined, so an IPv6 prefix of length 0 is handled apart.
  // An IPv4 /24 leaves 8 host bits, which gives 256 - 1 = 255.
  return hostBits == 128 ? ~Uint128{0} : (Uint128{1} << hostBits) - 1;
}

char* FormatV4(ByteView bytes, char* out) {
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0) *out++ = '.';
    out = std::to_chars(out, out + 3, bytes[i]).ptr;
  }
  return out;
}

char* FormatV6(ByteView bytes, char* out) {
  const auto group = [&](int i) { return BigBytesToUint16(bytes.subspan(2 * i, 2)); };
  int gapStart = -1;
  // Starting at 1 means that a single zero group is written as "0" and not shortened.
  int gapSize = 1;
  for (int i = 0, run = 0; i < 8; ++i) {
    run = group(i) == 0 ? run + 1 : 0;
    // The strict comparison prefers the first of equally long runs: 2001:db8:0:0:1:0:0:1 sets the
    // gap at group 2 with size 2 and prints as "2001:db8::1:0:0:1".
    if (run > gapSize) {
      gapSize = run;
      gapStart = i + 1 - run;
    }
  }
  for (int i = 0; i < 8; ++i) {
    if (i == gapStart) {
      out = std::copy_n("::", 2, out);
      i += gapSize - 1;
      continue;
    }
    // After "::" no further colon is due. The test of `i` comes first because nothing precedes
    // `out` at group 0.
    if (i > 0 && out[-1] != ':') *out++ = ':';
    out = std::to_chars(out, out + 4, group(i), 16).ptr;
  }
  return out;
}

}  // namespace

IPAddress IPAddress::FromNumber(Uint128 number, size_t size) {
  IPAddress address;
  address.size_ = static_cast<uint8_t>(size);
  // Fills the bytes from the last to the first, taking the lowest 8 bits each time.
  for (; size > 0; number >>= 8) address.bytes_[--size] = static_cast<uint8_t>(number);
  return address;
}

std::optional<IPAddress> IPAddress::Parse(std::string_view text) {
  char terminated[INET6_ADDRSTRLEN] = {};
  // `inet_pton` needs a terminated string and would stop at an embedded NUL, accepting text with
  // anything behind it.
  if (text.size() >= sizeof terminated || text.find('\0') != text.npos) return {};
  text.copy(terminated, text.size());
  IPAddress address;
  address.size_ = text.find(':') == text.npos ? 4 : 16;
  if (inet_pton(address.Is4() ? AF_INET : AF_INET6, terminated, address.bytes_.data()) != 1) {
    return {};
  }
  return address;
}

Uint128 IPAddress::Number() const {
  const ByteView bytes = bytes_;
  if (Is4()) return BigBytesToUint32(bytes.first(4));
  return Uint128{BigBytesToUint64(bytes.first(8))} << 64 | BigBytesToUint64(bytes.last(8));
}

bool IPAddress::IsMapped() const {
  return !Is4() && std::equal(kMappedLead.begin(), kMappedLead.end(), bytes_.begin());
}

IPAddress IPAddress::Unmapped() const { return IsMapped() ? *FromBytes(Bytes().last(4)) : *this; }

IPAddress IPAddress::Mapped() const {
  return Is4() ? FromNumber(Uint128{0xffff} << 32 | Number(), 16) : *this;
}

char* IPAddress::Format(char* out) const {
  return Is4() || IsMapped() ? FormatV4(Bytes().last(4), out) : FormatV6(Bytes(), out);
}

std::string IPAddress::String() const {
  char text[kMaxTextSize];
  // `Format` writes no terminator but returns the end of the text, so the string is built from the
  // two pointers.
  return {text, Format(text)};
}

size_t hash_value(const IPAddress& address) {
  const Uint128 number = address.Number();
  // The two halves of the number are multiplied into 128 bits, and folding the product lets its
  // upper and lower bits both affect the hash.
  const Uint128 mixed = Uint128{static_cast<uint64_t>(number) ^ 0x9e3779b97f4a7c15} *
                        (static_cast<uint64_t>(number >> 64) ^ 0xdf442d22ce4859b9);
  return static_cast<size_t>(mixed >> 64) ^ static_cast<size_t>(mixed);
}

std::optional<IPPrefix> IPPrefix::Parse(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == text.npos) return {};
  const auto address = IPAddress::Parse(text.substr(0, slash));
  const auto length = ParseDecimal<uint8_t>(text.substr(slash + 1));
  if (!address || !length || *length > address->BitCount()) return {};
  return IPPrefix{*address, *length};
}

IPPrefix IPPrefix::Masked() const {
  return {IPAddress::FromNumber(Address.Number() & ~HostMask(*this), Address.Bytes().size()),
          Length};
}

IPAddress IPPrefix::Last() const {
  return IPAddress::FromNumber(Address.Number() | HostMask(*this), Address.Bytes().size());
}

bool IPPrefix::Contains(const IPAddress& address) const {
  if (Address.IsMapped() && Length >= 96) {
    return IPPrefix{Address.Unmapped(), Length - 96}.Contains(address);
  }
  const IPAddress candidate = address.Unmapped();
  return candidate.Is4() == Address.Is4() &&
         ((candidate.Number() ^ Address.Number()) & ~HostMask(*this)) == 0;
}

std::string IPPrefix::String() const {
  // `String` prints a mapped address in dotted form, so the lead is put back to match a length
  // counted out of 128 bits.
  return fmt::format("{}{}/{}", Address.IsMapped() ? "::ffff:" : "", Address.String(), Length);
}

bool IsPrivate(const IPAddress& address) {
  return InAny(kPrivateUnicast, address) || IsMcast(address) || IsBcast(address);
}

bool IsMcast(const IPAddress& address) { return InAny(kMulticast, address); }
bool IsBcast(const IPAddress& address) { return kBroadcast.Contains(address); }

std::string JoinHostPort(std::string_view host, int64_t port) {
  // A colon in the host marks an IPv6 address, which needs brackets to set it apart from the port.
  return Contains(host, ":") ? fmt::format("[{}]:{}", host, port)
                             : fmt::format("{}:{}", host, port);
}

}  // namespace marrowgate::base
