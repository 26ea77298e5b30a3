/*
 * Turns text into the keys under which prefixes lie in a trie: an address becomes a prefix of full
 * length, and a range a list of prefixes.
 */
#include "enrich/ipdb/place.h"

#include "base/ip_range.h"

namespace marrowgate::ipdb {

// Keys start at the top bit, so the 32 bits of an IPv4 address move up by 128 - 32 = 96.
Place::Place(const base::IPPrefix& prefix)
    : Place(prefix.Address.Is4(),
            {prefix.Address.Number() << (128 - prefix.Address.BitCount()), prefix.Length}) {}

Result<Place> ParsePlace(std::string_view text) {
  const size_t percent = text.find('%');
  if (const auto address = base::IPAddress::Parse(text.substr(0, percent))) {
    if (percent == text.npos || (!address->Is4() && percent + 1 < text.size())) return *address;
  }
  if (const auto prefix = base::IPPrefix::Parse(text)) return *prefix;
  return Fail("invalid ip - {}", text);
}

Result<std::vector<Place>> ParsePlaces(std::string_view text) {
  const auto place = ParsePlace(text);
  if (place) return std::vector{*place};
  ASSIGN_OR_RETURN(const base::IPRange range, base::ParseIPRange(text), "{}", place.error());
  const std::vector<base::IPPrefix> prefixes = range.Prefixes();
  return std::vector<Place>(prefixes.begin(), prefixes.end());
}

}  // namespace marrowgate::ipdb
