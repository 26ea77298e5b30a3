#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace marrowgate::base {

using Uint128 = unsigned __int128;

/// An address of 4 or 16 bytes. An IPv4-mapped address stays 16 bytes long, and differs from its
/// IPv4 address, until it is `Unmapped`.
class IPAddress {
 public:
  static constexpr size_t kMaxTextSize = 39;

  /// 0.0.0.0
  constexpr IPAddress() = default;

  static constexpr std::optional<IPAddress> FromBytes(ByteView bytes) {
    if (bytes.size() != 4 && bytes.size() != 16) return {};
    IPAddress address;
    address.size_ = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), address.bytes_.begin());
    return address;
  }

  /// The low `size` (4 or 16) bytes of a number.
  static IPAddress FromNumber(Uint128 number, size_t size);

  /// Dotted decimal without leading zeros, or IPv6 without a zone.
  static std::optional<IPAddress> Parse(std::string_view text);

  constexpr ByteView Bytes() const { return {bytes_.data(), size_}; }
  constexpr bool Is4() const { return size_ == 4; }
  constexpr int BitCount() const { return size_ * 8; }
  Uint128 Number() const;

  bool IsMapped() const;
  IPAddress Unmapped() const;
  /// The 16-byte form.
  IPAddress Mapped() const;

  /// RFC 5952, except that an IPv4-mapped address is written as its IPv4 address.
  std::string String() const;

  /// Writes the same text, at most `kMaxTextSize` characters, and returns its end.
  char* Format(char* out) const;

  constexpr auto operator<=>(const IPAddress&) const = default;

 private:
  uint8_t size_ = 4;
  std::array<uint8_t, 16> bytes_{};
};

/// For Boost's hash containers.
size_t hash_value(const IPAddress& address);

/// A network in CIDR form.
struct IPPrefix {
  /// "address/length". The address is kept as written; see `Masked`.
  static std::optional<IPPrefix> Parse(std::string_view text);

  /// With the host bits cleared.
  IPPrefix Masked() const;
  IPAddress Last() const;

  /// An IPv4-mapped address counts as IPv4.
  bool Contains(const IPAddress& address) const;
  std::string String() const;

  constexpr auto operator<=>(const IPPrefix&) const = default;

  IPAddress Address;
  int Length = 0;
};

/// Private, loopback, link-local, multicast or broadcast.
bool IsPrivate(const IPAddress& address);
bool IsMcast(const IPAddress& address);
bool IsBcast(const IPAddress& address);

/// "host:port", with an IPv6 host in brackets.
std::string JoinHostPort(std::string_view host, int64_t port);

}  // namespace marrowgate::base
