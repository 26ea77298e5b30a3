#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "jzdata/field_name.h"
#include "jzdata/value.h"

namespace marrowgate::jzdata {

struct Field {
  FieldName Name;
  jzdata::Value Value;
};

/// A map from field name to value: a flat vector with a small index, and no allocation while it is
/// empty. Any change may move the fields, and so ends pointers and views into them.
class RecordFields {
 public:
  size_t Size() const { return fields_.size() + owned_.size(); }
  bool Empty() const { return Size() == 0; }
  void Reserve(size_t count);
  void Clear();

  /// Starts to fetch the fields into this core's cache. A record off a queue was made on another.
  void Prefetch() const;

  /// Null if there is no such field.
  const Value* Find(FieldName name) const {
    const uint32_t position = fields_.empty() ? kFree : index_[Slot(name)];
    if (position != kFree) return &fields_[position].Value;
    return owned_.empty() ? nullptr : FindOwned(name.Text());
  }
  bool Contains(FieldName name) const { return Find(name) != nullptr; }

  /// Adds the field, or replaces its value.
  void Set(FieldName name, Value value) { new (Vacate(name)) Value(std::move(value)); }

  /// `Set` to `Value::Static(text)`, made in its place: moving a value that was written a moment
  /// ago stalls the processor for longer than all the rest takes.
  void SetStatic(FieldName name, std::string_view text) {
    new (Vacate(name)) Value(Value::Static(text));
  }

  /// `Set` to a copy of `value`, made in its place. `value` must not be one of these fields.
  void SetCopy(FieldName name, const Value& value) { new (Vacate(name)) Value(value); }

  /// Removes the field, and gives its value if it was there.
  std::optional<Value> Take(FieldName name);
  void Erase(FieldName name) { Take(name); }

  /// Sets every field of `other` here, and leaves `other` empty.
  void Merge(RecordFields&& other);

  // The same for names that are only text. They are slower, and intern nothing: a name that is not
  // yet known is owned by this map, so that no peer can grow the table of names.
  void SetOwned(std::string_view name, Value value);
  const Value* Find(std::string_view name) const;

  /// The fields under interned names and the others, each in no particular order.
  std::span<const Field> Interned() const { return fields_; }
  std::span<const Member> Owned() const { return owned_; }

  /// Calls `visit(std::string_view name, const Value& value)` for all of them.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Field& field : fields_) visit(field.Name.Text(), field.Value);
    for (const Member& member : owned_) visit(std::string_view(member.Name), member.Value);
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;

  // Ids that were interned together are consecutive; the golden ratio spreads them evenly.
  size_t Home(FieldName name) const {
    return uint64_t{name.Id() * 0x9e3779b1U} * index_.size() >> 32;
  }

  // Where the index holds the name, or would.
  size_t Slot(FieldName name) const {
    size_t slot = Home(name);
    while (index_[slot] != kFree && fields_[index_[slot]].Name != name) {
      slot = (slot + 1) & (index_.size() - 1);
    }
    return slot;
  }

  // The place of the field's value, in which the caller must construct one without throwing.
  void* Vacate(FieldName name) {
    if (fields_.size() * 2 >= index_.size() || !owned_.empty()) [[unlikely]]
      PrepareToSet(name);
    uint32_t& position = index_[Slot(name)];
    if (position == kFree) {
      position = static_cast<uint32_t>(fields_.size());
      return &fields_.emplace_back(name).Value;
    }
    fields_[position].Value.~Value();
    return &fields_[position].Value;
  }

  void PrepareToSet(FieldName name);
  void FreeSlot(size_t slot);
  const Value* FindOwned(std::string_view name) const;
  std::optional<Value> TakeOwned(std::string_view name);

  std::vector<Field> fields_;
  std::vector<uint32_t> index_;  // positions in `fields_`, by linear probing; at most half full
  std::vector<Member> owned_;    // sorted, and never a name that `fields_` has too
};

}  // namespace marrowgate::jzdata
