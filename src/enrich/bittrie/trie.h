#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "base/bytes.h"
#include "base/ip_address.h"

namespace marrowgate::bittrie {

/// Up to 128 bits. The first is the most significant of `Word`; those past `Length` mean nothing.
struct Bits {
  bool operator[](int index) const { return Word >> (127 - index) & 1; }
  Bits Then(bool bit) const;

  /// Packed, first bit first, and filled up with zeros.
  base::Bytes Bytes() const;

  base::Uint128 Word = 0;
  int Length = 0;
};

/// Lists of small values under bit strings. Nodes exist only where keys end or part, so the trie
/// takes at most 56 bytes a value, however long the keys. It has no lock: share it only unchanged.
class Trie {
 public:
  using Value = uint32_t;

  void Insert(const Bits& key, Value value);

  /// Returns whether the key had that value.
  bool Delete(const Bits& key, Value value);

  /// The values of every key that `key` starts with, shorter keys first.
  std::vector<Value> Query(const Bits& key) const { return Collect(key, 0); }

  /// The values of exactly this key.
  std::vector<Value> At(const Bits& key) const { return Collect(key, key.Length); }

  void ForEach(const std::function<void(const Bits&, Value)>& visit) const;

 private:
  using Index = uint32_t;
  static constexpr Index kNone = UINT32_MAX;

  // A node has entries, or else two children. It holds no key: a descent looks only at the bits
  // where keys part, and checks the rest against an entry.
  struct Node {
    int Length;
    Index FirstEntry = kNone;
    Index Children[2] = {kNone, kNone};
  };

  struct Entry {
    base::Uint128 Word() const { return base::Uint128{High} << 64 | Low; }

    uint64_t High;
    uint64_t Low;
    Trie::Value Value;
    Index Next;
  };

  template <typename T>
  struct Pool {
    T& operator[](Index index) { return Items[index]; }
    const T& operator[](Index index) const { return Items[index]; }
    Index Add(const T& item);

    std::deque<T> Items;  // grows without moving them
    std::vector<Index> Free;
  };

  base::Uint128 NearestWord(const Bits& key) const;
  Node& MakeNode(const Bits& key);
  void Prune(Index& link);
  std::vector<Value> Collect(const Bits& key, int minLength) const;

  Pool<Node> nodes_;
  Pool<Entry> entries_;
  Index root_ = kNone;
};

}  // namespace marrowgate::bittrie
