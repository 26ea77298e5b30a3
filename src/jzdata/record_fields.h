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

/// A map from field name to value: the fields in a flat array, followed in the same block by a
/// small index, and no allocation while it is empty. Any change may move the fields, and so ends
/// pointers and views into them.
class RecordFields {
 public:
  RecordFields() = default;
  RecordFields(const RecordFields& other);
  RecordFields(RecordFields&& other) noexcept { Steal(other); }
  RecordFields& operator=(const RecordFields& other);
  RecordFields& operator=(RecordFields&& other) noexcept;
  ~RecordFields() { Free(); }

  size_t Size() const { return size_ + owned_.size(); }
  bool Empty() const { return Size() == 0; }
  void Reserve(size_t count);
  void Clear();

  /// Starts to fetch the fields into this core's cache. A record off a queue was made on another.
  void Prefetch() const;

  /// Null if there is no such field.
  const Value* Find(FieldName name) const {
    const uint32_t position = size_ == 0 ? kFree : index_[Slot(name)];
    if (position != kFree) return &fields_[position].Value;
    return owned_.empty() ? nullptr : FindOwned(name.Text());
  }
  bool Contains(FieldName name) const { return Find(name) != nullptr; }

  // The writers are inlined wherever they are called: a call would cost as much as the write.

  /// Adds the field, or replaces its value.
  [[gnu::always_inline]] void Set(FieldName name, Value value) {
    new (Vacate(name)) Value(std::move(value));
  }

  /// `Set` to `Value::Static(text)`, made in its place: moving a value that was written a moment
  /// ago stalls the processor for longer than all the rest takes.
  [[gnu::always_inline]] void SetStatic(FieldName name, std::string_view text) {
    new (Vacate(name)) Value(Value::Static(text));
  }

  /// `Set` to a copy of `value`, made in its place. `value` must not be one of these fields.
  [[gnu::always_inline]] void SetCopy(FieldName name, const Value& value) {
    new (Vacate(name)) Value(value);
  }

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
  std::span<const Field> Interned() const { return {fields_, size_}; }
  std::span<const Member> Owned() const { return owned_; }

  /// Calls `visit(std::string_view name, const Value& value)` for all of them.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const Field& field : Interned()) visit(field.Name.Text(), field.Value);
    for (const Member& member : owned_) visit(std::string_view(member.Name), member.Value);
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;

  size_t Home(FieldName name) const { return uint64_t{name.Hash()} * slots_ >> 32; }

  // Where the index holds the name, or would.
  size_t Slot(FieldName name) const {
    size_t slot = Home(name);
    while (index_[slot] != kFree && fields_[index_[slot]].Name != name) {
      slot = (slot + 1) & (slots_ - 1);
    }
    return slot;
  }

  // The place of the field's value, in which the caller must construct one without throwing.
  [[gnu::always_inline]] void* Vacate(FieldName name) {
    if (size_ == capacity_ || !owned_.empty()) [[unlikely]]
      PrepareToSet(name);
    uint32_t& position = index_[Slot(name)];
    if (position == kFree) {
      position = size_;
      return &(new (fields_ + size_++) Field{name})->Value;
    }
    fields_[position].Value.~Value();
    return &fields_[position].Value;
  }

  void PrepareToSet(FieldName name);
  void FreeSlot(size_t slot);
  const Value* FindOwned(std::string_view name) const;
  std::optional<Value> TakeOwned(std::string_view name);

  // Moves the fields to a block for `capacity`, which is at least their number.
  void Reallocate(uint32_t capacity);
  void Free();
  void Steal(RecordFields& other) noexcept;

  Field* fields_ = nullptr;    // the block, which starts with `capacity_` places for fields
  uint32_t* index_ = nullptr;  // positions in `fields_`, by linear probing; at most half full
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t slots_ = 0;         // of the index: a power of two, at least twice `capacity_`
  std::vector<Member> owned_;  // sorted, and never a name that the fields have too
};

}  // namespace marrowgate::jzdata
