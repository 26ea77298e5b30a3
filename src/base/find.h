#pragma once

namespace marrowgate::base {

/// The value under a key of any map, or null.
template <typename Map, typename Key>
auto* Find(Map& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace marrowgate::base
