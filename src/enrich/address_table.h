#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "enrich/network_map.h"

namespace marrowgate::enrich {

/// The values of a user's file whose keys are addresses, ranges and networks. Where entries of one
/// kind overlap the narrowest wins, and of equals the one added first.
template <typename T>
class AddressTable {
 public:
  /// The entry of each kind that covers an address, or null.
  struct Matches {
    const T* Best() const { return Exact ? Exact : Range ? Range : Network; }

    const T* Network = nullptr;
    const T* Range = nullptr;
    const T* Exact = nullptr;
  };

  /// A key of any other form is ignored, as is a range whose ends are in the wrong order.
  void Add(const std::string& key, T value) {
    if (base::IPAddress::Parse(key)) {
      addresses_.emplace(key, std::move(value));
    } else if (const auto network = base::IPPrefix::Parse(key)) {
      networks_.Add(*network, std::move(value));
    } else if (const auto ends = base::Split(key, '-'); ends.size() == 2) {
      const auto from = base::IPAddress::Parse(base::Trim(ends[0]));
      const auto to = base::IPAddress::Parse(base::Trim(ends[1]));
      if (!from || !to || Number(*from) > Number(*to)) return;
      ranges_.emplace(Number(*to) - Number(*from), Range{Number(*from), std::move(value)});
    }
  }

  /// A single address matches only if it is spelt as in the file.
  Matches Find(std::string_view ip) const {
    Matches matches;
    if (const auto exact = addresses_.find(ip); exact != addresses_.end())
      matches.Exact = &exact->second;
    const auto address = base::IPAddress::Parse(ip);
    if (!address) return matches;
    matches.Network = networks_.Find(*address);
    const auto range =
        std::ranges::find_if(ranges_, [number = Number(*address)](const auto& entry) {
          return number >= entry.second.From && number - entry.second.From <= entry.first;
        });
    if (range != ranges_.end()) matches.Range = &range->second.Value;
    return matches;
  }

 private:
  struct Range {
    base::Uint128 From;
    T Value;
  };

  // In 16 bytes, since the ends of a range may be of different families.
  static base::Uint128 Number(const base::IPAddress& address) { return address.Mapped().Number(); }

  std::map<std::string, T, std::less<>> addresses_;
  std::multimap<base::Uint128, Range>
      ranges_;  // by the distance from the first address to the last
  NetworkMap<T> networks_;
};

}  // namespace marrowgate::enrich
