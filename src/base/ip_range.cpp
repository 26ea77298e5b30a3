/*
 * Builds checked ranges of addresses, and splits, lists and counts them through their numbers.
 * `ParseIPRange` passes both ends to `Between`, which establishes one family and `from_ <= to_`;
 * the loops below need both to reach their end.
 */
#include "base/ip_range.h"

#include "base/text.h"

namespace marrowgate::base {
namespace {

// Past the highest address the number wraps to zero, so the loops compare with `to_` before they
// step.
IPAddress Successor(const IPAddress& address) {
  return IPAddress::FromNumber(address.Number() + 1, address.Bytes().size());
}

}  // namespace

Result<IPRange> IPRange::Between(const IPAddress& from, const IPAddress& to) {
  const IPRange range(from.Unmapped(), to.Unmapped());
  if (range.from_.Is4() != range.to_.Is4()) return Fail("IP version mismatch");
  if (range.from_ > range.to_) return Fail("from IP is greater than to IP");
  return range;
}

bool IPRange::Contains(const IPAddress& address) const {
  const IPAddress wide = address.Mapped();
  return from_.Mapped() <= wide && wide <= to_.Mapped();
}

std::vector<IPAddress> IPRange::Enumerate() const {
  std::vector<IPAddress> addresses = {from_};
  while (addresses.back() != to_) addresses.push_back(Successor(addresses.back()));
  return addresses;
}

std::vector<IPPrefix> IPRange::Prefixes() const {
  std::vector<IPPrefix> prefixes;
  for (IPAddress start = from_;; start = Successor(prefixes.back().Last())) {
    IPPrefix block{start, 0};
    while (block.Masked() != block || block.Last() > to_) ++block.Length;
    prefixes.push_back(block);
    if (block.Last() == to_) return prefixes;
  }
}

AddressCount IPRange::Size() const {
  // Zero can only mean 2^128, since a range holds at least one address.
  const Uint128 low = to_.Number() - from_.Number() + 1;
  return {low == 0, low};
}

std::string IPRange::String() const { return from_.String() + "-" + to_.String(); }

Result<IPRange> ParseIPRange(std::string_view text) {
  const auto ends = Split(text, '-');
  if (ends.size() != 2) return Fail("malformed IP range");
  const auto from = IPAddress::Parse(ends[0]);
  const auto to = IPAddress::Parse(ends[1]);
  if (!from || !to) return Fail("invalid IPs");
  return IPRange::Between(*from, *to);
}

}  // namespace marrowgate::base
