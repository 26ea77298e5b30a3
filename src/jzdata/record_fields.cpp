/*
 * Stores fields under interned names in one block, an array followed by a hash index of positions,
 * and the other names as text in a sorted vector. The inline writers call PrepareToSet when the
 * array is full or text names exist; it makes room and drops a text entry of the same name, so
 * that no name is held twice. Removal fills the hole with the last field and then repairs the
 * index.
 */
#include "jzdata/record_fields.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

namespace marrowgate::jzdata {
namespace {

auto LowerBound(auto& members, std::string_view name) {
  return std::ranges::lower_bound(members, name, std::less<>(), &Member::Name);
}

}  // namespace

RecordFields::RecordFields(const RecordFields& other) {
  // Makes room for all fields at once. As owned_ is still empty too, no SetCopy below has to
  // reallocate.
  if (other.size_ != 0) Reallocate(other.size_);
  for (const Field& field : other.Interned()) SetCopy(field.Name, field.Value);
  try {
    owned_ = other.owned_;
  } catch (...) {
    Free();  // a constructor that throws runs no destructor
    throw;
  }
}

RecordFields& RecordFields::operator=(const RecordFields& other) {
  // The copy is complete before anything here is freed, so one that throws leaves this map
  // unchanged.
  if (this != &other) *this = RecordFields(other);
  return *this;
}

RecordFields& RecordFields::operator=(RecordFields&& other) noexcept {
  if (this != &other) {
    Free();
    Steal(other);
  }
  return *this;
}

// Overwrites the pointers without freeing the block, so the caller must be new or have just called
// Free.
void RecordFields::Steal(RecordFields& other) noexcept {
  fields_ = std::exchange(other.fields_, nullptr);
  index_ = std::exchange(other.index_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  slots_ = std::exchange(other.slots_, 0);
  owned_ = std::move(other.owned_);
  other.owned_.clear();
}

void RecordFields::Free() {
  std::destroy_n(fields_, size_);
  ::operator delete(fields_);
  fields_ = nullptr;
  index_ = nullptr;
  size_ = capacity_ = slots_ = 0;
}

void RecordFields::Reserve(size_t count) {
  if (count > capacity_) Reallocate(static_cast<uint32_t>(count));
}

void RecordFields::Reallocate(uint32_t capacity) {
  static_assert(alignof(Field) >= alignof(uint32_t));
  // The probing mask needs a power of two: 16 fields get 32 slots, 20 get 64.
  const uint32_t slots = std::bit_ceil(2 * capacity);
  void* block = ::operator new(capacity * sizeof(Field) + slots * sizeof(uint32_t));
  auto* fields = static_cast<Field*>(block);
  std::uninitialized_move_n(fields_, size_, fields);
  std::destroy_n(fields_, size_);
  ::operator delete(fields_);
  fields_ = fields;
  index_ = reinterpret_cast<uint32_t*>(fields + capacity);
  capacity_ = capacity;
  slots_ = slots;
  std::fill_n(index_, slots_, kFree);
  // Positions stay the same, but a home slot depends on slots_, so each is found anew. fields_
  // must already be the new block, because Slot compares names there.
  for (uint32_t i = 0; i < size_; ++i) index_[Slot(fields_[i].Name)] = i;
}

void RecordFields::Prefetch() const {
  constexpr size_t kCacheLine = 64;
  for (const auto bytes : {std::as_bytes(std::span(index_, slots_)), std::as_bytes(Interned())}) {
    for (size_t i = 0; i < bytes.size(); i += kCacheLine) __builtin_prefetch(&bytes[i]);
  }
}

void RecordFields::Clear() {
  std::destroy_n(fields_, size_);
  size_ = 0;
  owned_.clear();
  // Stale positions would lead Slot to destroyed fields.
  std::fill_n(index_, slots_, kFree);
}

void RecordFields::PrepareToSet(FieldName name) {
  if (size_ == capacity_) Reserve(std::max<size_t>(16, 2 * size_t{capacity_}));
  TakeOwned(name.Text());  // it may have been interned since it was stored
}

std::optional<Value> RecordFields::Take(FieldName name) {
  // An empty map may have no index at all, so Slot must not run on it.
  const size_t slot = size_ == 0 ? 0 : Slot(name);
  if (size_ == 0 || index_[slot] == kFree) return TakeOwned(name.Text());

  const uint32_t position = index_[slot];
  Value taken = std::move(fields_[position].Value);
  Field& last = fields_[size_ - 1];
  // Slot reads names from the array, so the index must change before the last field moves. Taking
  // position 1 of 5 fields puts the one from position 4 there.
  index_[Slot(last.Name)] = position;
  if (&last != &fields_[position]) fields_[position] = std::move(last);
  std::destroy_at(&last);
  --size_;
  FreeSlot(slot);
  return taken;
}

// Moves later entries of the same run back, so that no search stops short at the gap.
void RecordFields::FreeSlot(size_t slot) {
  const size_t mask = slots_ - 1;
  for (size_t next = (slot + 1) & mask; index_[next] != kFree; next = (next + 1) & mask) {
    const size_t home = Home(fields_[index_[next]].Name);
    // An entry may move back only if the gap does not lie before its home. With 8 slots and the
    // gap at 6, an entry in slot 0 moves if its home is 6 (2 >= 2) and stays if its home is 7 (1 <
    // 2).
    if (((next - home) & mask) >= ((next - slot) & mask)) {
      index_[slot] = index_[next];
      slot = next;
    }
  }
  index_[slot] = kFree;
}

void RecordFields::Merge(RecordFields&& other) {
  if (other.Empty()) return;
  Reserve(size_t{size_} + other.size_);
  for (Field& field : std::span(other.fields_, other.size_))
    Set(field.Name, std::move(field.Value));
  for (Member& member : other.owned_) SetOwned(member.Name, std::move(member.Value));
  other.Clear();
}

void RecordFields::SetOwned(std::string_view name, Value value) {
  if (const auto known = FieldName::Find(name)) return Set(*known, std::move(value));
  const auto place = LowerBound(owned_, name);
  if (place != owned_.end() && place->Name == name) {
    place->Value = std::move(value);
  } else {
    owned_.insert(place, {std::string(name), std::move(value)});
  }
}

const Value* RecordFields::Find(std::string_view name) const {
  const auto known = FieldName::Find(name);
  return known ? Find(*known) : FindOwned(name);
}

const Value* RecordFields::FindOwned(std::string_view name) const {
  const auto place = LowerBound(owned_, name);
  return place != owned_.end() && place->Name == name ? &place->Value : nullptr;
}

std::optional<Value> RecordFields::TakeOwned(std::string_view name) {
  const auto place = LowerBound(owned_, name);
  if (place == owned_.end() || place->Name != name) return {};
  Value taken = std::move(place->Value);
  owned_.erase(place);
  return taken;
}

}  // namespace marrowgate::jzdata
