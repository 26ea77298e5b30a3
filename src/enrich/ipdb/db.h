#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "enrich/bittrie/trie.h"
#include "enrich/ipdb/attr_store.h"
#include "enrich/ipdb/place.h"

namespace marrowgate::ipdb {

/// Attributes under keys, attached to addresses, prefixes and ranges. It is a plain value without a
/// lock: to change one that others read, change a copy and publish that.
///
/// `Attr` has `==`. If it has `Update`, the stored attribute of a key absorbs later ones with it.
template <typename Attr>
class DB {
 public:
  using Attrs = std::map<std::string, Attr, std::less<>>;

  /// These give how many entries were new. A prefix that has a key keeps its attribute.
  Result<size_t> Insert(std::string_view text, const Attrs& attrs) {
    return Sum(text, [&](const Place& place) { return InsertAt(place, attrs); });
  }

  size_t InsertAt(const Place& place, const Attrs& attrs) {
    size_t count = 0;
    for (const auto& [key, attr] : attrs) {
      Id listed = store_.Find(key);
      if (listed == kNone) {
        listed = store_.AddListed(key, attr);
      } else if constexpr (requires(Attr stored) { stored.Update(attr); }) {
        store_[listed].Value.Update(attr);
      }
      if (FindAt(place, key) != kNone) continue;
      Attach(place, store_[listed].Value == attr ? listed : store_.AddPrivate(key, attr, listed));
      ++count;
    }
    return count;
  }

  /// These remove the keys of `attrs`, and give how many entries that were.
  Result<size_t> Delete(std::string_view text, const Attrs& attrs) {
    return Sum(text, [&](const Place& place) { return DeleteAt(place, attrs); });
  }

  size_t DeleteAt(const Place& place, const Attrs& attrs) {
    size_t count = 0;
    for (const auto& [key, attr] : attrs) {
      const Id id = FindAt(place, key);
      if (id == kNone) continue;
      tries_[place.Is4].Delete(place.Key, id);
      store_.Release(id);
      ++count;
    }
    return count;
  }

  /// The attributes of every prefix that contains an address or prefix. Of those with one key, the
  /// narrowest prefix's.
  Result<Attrs> Query(std::string_view text) const {
    ASSIGN_OR_RETURN(const Place place, ParsePlace(text));
    return Gather(tries_[place.Is4].Query(place.Key));
  }

  /// The attributes at exactly this address or prefix whose keys `known` lacks; nothing if there
  /// are no attributes there at all.
  Result<std::optional<Attrs>> Diff(std::string_view text, const Attrs& known) const {
    ASSIGN_OR_RETURN(const Place place, ParsePlace(text));
    Attrs attrs = Gather(tries_[place.Is4].At(place.Key));
    if (attrs.empty()) return std::nullopt;
    std::erase_if(attrs, [&](const auto& attr) { return known.contains(attr.first); });
    return attrs;
  }

  /// The first attribute that was inserted under a key, for as long as any prefix has the key.
  const Attr* Get(std::string_view key) const {
    const Id id = store_.Find(key);
    return id == kNone ? nullptr : &store_[id].Value;
  }

  Attrs GetAttrs() const {
    std::vector<Id> ids;
    store_.ForEachListed([&](Id id) { ids.push_back(id); });
    return Gather(ids);
  }

  size_t KeyCount() const { return store_.ListedCount(); }

 private:
  friend class Encoder;
  friend class Decoder;

  using Id = typename AttrStore<Attr>::Id;
  static constexpr Id kNone = AttrStore<Attr>::kNone;

  static Result<size_t> Sum(std::string_view text, auto change) {
    ASSIGN_OR_RETURN(const std::vector<Place> places, ParsePlaces(text));
    size_t count = 0;
    for (const Place& place : places) count += change(place);
    return count;
  }

  Id FindAt(const Place& place, std::string_view key) const {
    for (const Id id : tries_[place.Is4].At(place.Key)) {
      if (store_.KeyOf(id) == key) return id;
    }
    return kNone;
  }

  void Attach(const Place& place, Id id) {
    tries_[place.Is4].Insert(place.Key, id);
    store_.Retain(id);
  }

  Attrs Gather(const std::vector<Id>& ids) const {
    Attrs attrs;
    for (const Id id : ids) attrs.insert_or_assign(std::string(store_.KeyOf(id)), store_[id].Value);
    return attrs;
  }

  bittrie::Trie tries_[2];  // by `Place::Is4`
  AttrStore<Attr> store_;
};

}  // namespace marrowgate::ipdb
