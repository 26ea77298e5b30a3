#include "jzdata/record_fields.h"

#include <algorithm>
#include <bit>

namespace marrowgate::jzdata {
namespace {

auto LowerBound(auto& members, std::string_view name) {
  return std::ranges::lower_bound(members, name, std::less<>(), &Member::Name);
}

}  // namespace

void RecordFields::Reserve(size_t count) {
  fields_.reserve(count);
  if (count * 2 <= index_.size()) return;
  index_.assign(std::bit_ceil(count * 2), kFree);
  for (uint32_t i = 0; i < fields_.size(); ++i) index_[Slot(fields_[i].Name)] = i;
}

void RecordFields::Prefetch() const {
  constexpr size_t kCacheLine = 64;
  for (const auto bytes : {std::as_bytes(std::span(index_)), std::as_bytes(std::span(fields_))}) {
    for (size_t i = 0; i < bytes.size(); i += kCacheLine) __builtin_prefetch(&bytes[i]);
  }
}

void RecordFields::Clear() {
  fields_.clear();
  owned_.clear();
  std::ranges::fill(index_, kFree);
}

void RecordFields::PrepareToSet(FieldName name) {
  if (fields_.size() * 2 >= index_.size()) Reserve(std::max<size_t>(16, index_.size()));
  TakeOwned(name.Text());  // it may have been interned since it was stored
}

std::optional<Value> RecordFields::Take(FieldName name) {
  const size_t slot = fields_.empty() ? 0 : Slot(name);
  if (fields_.empty() || index_[slot] == kFree) return TakeOwned(name.Text());

  const uint32_t position = index_[slot];
  Value taken = std::move(fields_[position].Value);
  index_[Slot(fields_.back().Name)] = position;
  fields_[position] = std::move(fields_.back());
  fields_.pop_back();
  FreeSlot(slot);
  return taken;
}

// Moves later entries of the same run back, so that no search stops short at the gap.
void RecordFields::FreeSlot(size_t slot) {
  const size_t mask = index_.size() - 1;
  for (size_t next = (slot + 1) & mask; index_[next] != kFree; next = (next + 1) & mask) {
    const size_t home = Home(fields_[index_[next]].Name);
    if (((next - home) & mask) >= ((next - slot) & mask)) {
      index_[slot] = index_[next];
      slot = next;
    }
  }
  index_[slot] = kFree;
}

void RecordFields::Merge(RecordFields&& other) {
  if (other.Empty()) return;
  Reserve(fields_.size() + other.fields_.size());
  for (Field& field : other.fields_) Set(field.Name, std::move(field.Value));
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
