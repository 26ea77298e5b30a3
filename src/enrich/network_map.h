#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "base/ip_address.h"

namespace marrowgate::enrich {

/// Values by network. IPv4-mapped addresses and networks count as IPv4.
template <typename T>
class NetworkMap {
 public:
  /// A network that has a value keeps it.
  void Add(base::IPPrefix network, T value) {
    if (network.Address.IsMapped() && network.Length >= 96) {
      network = {network.Address.Unmapped(), network.Length - 96};
    }
    values_.emplace(network.Masked(), std::move(value));
    lengths_.insert(network.Length);
  }

  bool Empty() const { return values_.empty(); }

  /// The value of the narrowest network that contains the address, or null.
  const T* Find(const base::IPAddress& address) const {
    const base::IPAddress plain = address.Unmapped();
    for (const int length : lengths_) {
      if (length > plain.BitCount()) continue;
      const auto found = values_.find(base::IPPrefix{plain, length}.Masked());
      if (found != values_.end()) return &found->second;
    }
    return nullptr;
  }

 private:
  std::map<base::IPPrefix, T> values_;
  std::set<int, std::greater<>> lengths_;
};

}  // namespace marrowgate::enrich
