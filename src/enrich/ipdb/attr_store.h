#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace marrowgate::ipdb {

/// The attributes of a database, each with its key in a numbered slot. A slot is either listed,
/// and so found by its key and shared by reference count, or the private one of a trie entry.
template <typename Attr>
class AttrStore {
 public:
  using Id = uint32_t;

  struct Slot {
    Attr Value;
    uint32_t KeyOffset;
    uint32_t KeySize;
    /// In a listed slot, how many trie entries count on it.
    uint32_t References = 0;
    /// The listed slot that an entry with this one counts on: itself, another, or `kNone`.
    Id Listed;
  };
  static constexpr Id kNone = UINT32_MAX;

  Slot& operator[](Id id) { return slots_[id]; }
  const Slot& operator[](Id id) const { return slots_[id]; }

  std::string_view KeyOf(Id id) const {
    return std::string_view(keys_).substr(slots_[id].KeyOffset, slots_[id].KeySize);
  }

  /// The listed slot, or `kNone`.
  Id Find(std::string_view key) const {
    const auto found = listed_.find(Wanted{HashOf(key), key, *this});
    return found == listed_.end() ? kNone : found->Number;
  }

  size_t ListedCount() const { return listed_.size(); }

  template <typename Visit>
  void ForEachListed(Visit visit) const {
    for (const Listing& listing : listed_) visit(listing.Number);
  }

  /// The key must not be listed yet.
  Id AddListed(std::string_view key, Attr value) {
    const Id id = AddPrivate(key, std::move(value), kNone);
    slots_[id].Listed = id;
    listed_.insert({HashOf(key), id});
    return id;
  }

  Id AddPrivate(std::string_view key, Attr value, Id listed) {
    Slot slot{std::move(value), uint32_t(keys_.size()), uint32_t(key.size()), 0, listed};
    keys_ += key;
    if (free_.empty()) {
      slots_.push_back(std::move(slot));
      return static_cast<Id>(slots_.size() - 1);
    }
    const Id id = free_.back();
    free_.pop_back();
    slots_[id] = std::move(slot);
    return id;
  }

  /// For each trie entry that comes to hold the slot, and that ceases to. A listed slot that no
  /// entry holds any more is given up, unless it is to stay listed without references.
  void Retain(Id id) {
    if (slots_[id].Listed != kNone) ++slots_[slots_[id].Listed].References;
  }
  void Release(Id id, bool keepListed = false) {
    const Id listed = slots_[id].Listed;
    if (listed != id) free_.push_back(id);
    if (listed == kNone || --slots_[listed].References > 0 || keepListed) return;
    Unlist(listed);
  }

  /// Gives up a listed slot that no entry holds.
  void Unlist(Id id) {
    listed_.erase(Listing{HashOf(KeyOf(id)), id});
    free_.push_back(id);
  }

 private:
  // With millions of keys the index is worth keeping to eight bytes each.
  struct Listing {
    bool operator==(const Listing&) const = default;

    uint32_t Code;
    Id Number;
  };

  struct Wanted {
    bool operator==(const Listing& listing) const {
      return Code == listing.Code && Key == Store.KeyOf(listing.Number);
    }

    uint32_t Code;
    std::string_view Key;
    const AttrStore& Store;
  };

  struct Hash {
    using is_transparent = void;
    size_t operator()(const auto& hashed) const { return hashed.Code; }
  };

  static uint32_t HashOf(std::string_view key) { return uint32_t(boost::hash_value(key)); }

  std::deque<Slot> slots_;
  std::vector<Id> free_;
  std::string keys_;  // back to back; those of freed slots stay
  boost::unordered_flat_set<Listing, Hash, std::equal_to<>> listed_;
};

}  // namespace marrowgate::ipdb
