/*
 * Stores values in a binary trie that skips the bits where no keys part. Nodes and entries lie in
 * two pools, link to each other by index, and leave their slots for reuse. An insertion descends
 * twice, first to find a stored key to compare with, then to place its node. Deletion and lookup
 * descend once and check the skipped bits against an entry's whole word.
 */
#include "enrich/bittrie/trie.h"

#include <algorithm>
#include <bit>

namespace marrowgate::bittrie {
namespace {

using base::Uint128;

int CommonLength(Uint128 a, Uint128 b) {
  // The first set bit of the XOR is where the words part; equal words give 64 + 64 = 128.
  const auto high = static_cast<uint64_t>((a ^ b) >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(a ^ b));
}

}  // namespace

Bits Bits::Then(bool bit) const {
  const Uint128 place = Uint128{1} << (127 - Length);
  return {bit ? Word | place : Word & ~place, Length + 1};
}

base::Bytes Bits::Bytes() const {
  base::Bytes bytes((Length + 7) / 8);
  for (int i = 0; i < Length; ++i) bytes[i / 8] |= (*this)[i] << (7 - i % 8);
  return bytes;
}

template <typename T>
Trie::Index Trie::Pool<T>::Add(const T& item) {
  if (Free.empty()) {
    Items.push_back(item);
    return static_cast<Index>(Items.size() - 1);
  }
  const Index index = Free.back();
  Free.pop_back();
  Items[index] = item;
  return index;
}

// A stored key that shares as many leading bits with `key` as any does. The trie is not empty.
Uint128 Trie::NearestWord(const Bits& key) const {
  const Node* node = &nodes_[root_];
  while (node->Length < key.Length && node->Children[key[node->Length]] != kNone) {
    node = &nodes_[node->Children[key[node->Length]]];
  }
  while (node->FirstEntry == kNone) node = &nodes_[node->Children[0]];
  return entries_[node->FirstEntry].Word();
}

Trie::Node& Trie::MakeNode(const Bits& key) {
  const Bits nearest{root_ == kNone ? key.Word : NearestWord(key), 128};
  // With only 1010 stored, adding 1001 gives 2: a fork of length 2 takes the old node as child 1,
  // and the new node becomes child 0. Adding 10 also gives 2, but there the fork itself is the
  // key's node.
  const int common = std::min(key.Length, CommonLength(key.Word, nearest.Word));
  // `link` may point into a node, which stays in place while `Add` grows the deque.
  for (Index* link = &root_;;) {
    if (*link == kNone) return nodes_[*link = nodes_.Add({key.Length})];
    if (nodes_[*link].Length > common) {
      Node fork{common};
      fork.Children[nearest[common]] = *link;
      *link = nodes_.Add(fork);
    }
    Node& node = nodes_[*link];
    if (node.Length == key.Length) return node;
    link = &node.Children[key[node.Length]];
  }
}

void Trie::Insert(const Bits& key, Value value) {
  Node& node = MakeNode(key);
  node.FirstEntry = entries_.Add({static_cast<uint64_t>(key.Word >> 64),
                                  static_cast<uint64_t>(key.Word), value, node.FirstEntry});
}

void Trie::Prune(Index& link) {
  const Node& node = nodes_[link];
  const auto [unset, set] = node.Children;
  if (node.FirstEntry != kNone || (unset != kNone && set != kNone)) return;
  nodes_.Free.push_back(link);
  link = unset != kNone ? unset : set;
}

bool Trie::Delete(const Bits& key, Value value) {
  Index* parent = nullptr;
  Index* link = &root_;
  while (*link != kNone && nodes_[*link].Length < key.Length) {
    parent = link;
    link = &nodes_[*link].Children[key[nodes_[*link].Length]];
  }
  if (*link == kNone || nodes_[*link].Length != key.Length) return false;

  for (Index* next = &nodes_[*link].FirstEntry; *next != kNone; next = &entries_[*next].Next) {
    const Entry& entry = entries_[*next];
    if (entry.Value != value || CommonLength(entry.Word(), key.Word) < key.Length) continue;
    // `entry` can still be read after this, as only a later `Add` overwrites the slot.
    entries_.Free.push_back(*next);
    *next = entry.Next;
    Prune(*link);
    // Losing a leaf can leave the parent with one child and no entries, so it is pruned second.
    // That child then takes its place, so nothing higher up changes.
    if (parent) Prune(*parent);
    return true;
  }
  return false;
}

std::vector<Trie::Value> Trie::Collect(const Bits& key, int minLength) const {
  std::vector<Value> values;
  for (Index index = root_; index != kNone && nodes_[index].Length <= key.Length;) {
    const Node& node = nodes_[index];
    for (Index next = node.FirstEntry; next != kNone; next = entries_[next].Next) {
      // Every key below shares this node's bits, so one mismatch ends the search.
      if (CommonLength(entries_[next].Word(), key.Word) < node.Length) return values;
      if (node.Length >= minLength) values.push_back(entries_[next].Value);
    }
    index = node.Length < key.Length ? node.Children[key[node.Length]] : kNone;
  }
  return values;
}

void Trie::ForEach(const std::function<void(const Bits&, Value)>& visit) const {
  for (const Node& node : nodes_.Items) {  // those that are free have no entries
    for (Index next = node.FirstEntry; next != kNone; next = entries_[next].Next) {
      visit({entries_[next].Word(), node.Length}, entries_[next].Value);
    }
  }
}

}  // namespace marrowgate::bittrie
