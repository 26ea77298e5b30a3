#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/ip_address.h"
#include "enrich/bittrie/trie.h"

namespace marrowgate::ipdb {

/// Where a prefix lies in a database. An IPv4-mapped address belongs to IPv6 here.
struct Place {
  Place(bool is4, const bittrie::Bits& key) : Is4(is4), Key(key) {}
  Place(const base::IPPrefix& prefix);
  Place(const base::IPAddress& address) : Place(base::IPPrefix{address, address.BitCount()}) {}

  bool Is4;
  bittrie::Bits Key;
};

/// An address, whose zone is ignored, or a prefix.
Result<Place> ParsePlace(std::string_view text);

/// The same, or a range, which takes the fewest prefixes that cover it.
Result<std::vector<Place>> ParsePlaces(std::string_view text);

}  // namespace marrowgate::ipdb
