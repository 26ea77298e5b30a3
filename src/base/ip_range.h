#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/ip_address.h"

namespace marrowgate::base {

/// A count of addresses. The whole of IPv6 has 2^128, one more than 128 bits hold.
struct AddressCount {
  auto operator<=>(const AddressCount&) const = default;

  bool Carry = false;
  Uint128 Low = 0;
};

/// The addresses from `From` to `To`, both included. IPv4-mapped addresses count as IPv4.
class IPRange {
 public:
  /// Fails if the ends are of different families or in the wrong order.
  static Result<IPRange> Between(const IPAddress& from, const IPAddress& to);

  const IPAddress& From() const { return from_; }
  const IPAddress& To() const { return to_; }

  bool Contains(const IPAddress& address) const;

  /// Every address, in ascending order. For small ranges only.
  std::vector<IPAddress> Enumerate() const;

  /// The fewest networks that cover exactly this range, in ascending order.
  std::vector<IPPrefix> Prefixes() const;

  AddressCount Size() const;
  std::string String() const;

 private:
  IPRange(const IPAddress& from, const IPAddress& to) : from_(from), to_(to) {}

  IPAddress from_;
  IPAddress to_;
};

/// Reads two addresses joined by "-".
Result<IPRange> ParseIPRange(std::string_view text);

}  // namespace marrowgate::base
