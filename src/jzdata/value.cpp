/*
 * Builds, reads, compares and frees values whose contents lie in a shared block: a header with the
 * reference count, followed at once by the bytes or elements. Share makes such a block, and
 * Release destroys it with the last reference. Maps are sorted and rid of duplicate names before
 * they are shared, so equality can compare members in order.
 */
#include "jzdata/value.h"

#include <algorithm>
#include <memory>

namespace marrowgate::jzdata {

template <typename T>
Value Value::Share(Kind kind, std::span<T> elements) {
  auto* block = new (operator new(sizeof(SharedBlock) + elements.size_bytes())) SharedBlock;
  auto* data = reinterpret_cast<std::remove_const_t<T>*>(block + 1);
  // Moves the elements out of the caller's vector; text is const, so its bytes are copied.
  std::uninitialized_move(elements.begin(), elements.end(), data);
  return Value(kind, Far{data, elements.size()}, Storage::Shared);
}

Value::Raw Value::ShareText(Kind kind, std::string_view text) {
  Value shared = Share(kind, std::span(text));
  // Leaves the temporary without the block, so that its destructor does not give up the reference
  // returned here.
  return std::exchange(shared.raw_, {});
}

Value Value::List(Kind kind, std::vector<Value> items) {
  return items.empty() ? Value(kind, Far{}) : Share(kind, std::span(items));
}

Value Value::Map(std::vector<Member> members) {
  // The later of two equal names wins: b=1, a=2, b=3 is reversed to b=3, a=2, b=1 and sorted
  // stably to a=2, b=3, b=1, of which unique keeps the first b, 3.
  std::ranges::reverse(members);
  std::ranges::stable_sort(members, {}, &Member::Name);
  members.erase(std::ranges::unique(members, {}, &Member::Name).begin(), members.end());
  return Share(Kind::Map, std::span(members));
}

std::span<const Value> Value::Items() const {
  if (!IsList()) return {};
  const Far far = Load<Far>();
  return {static_cast<const Value*>(far.Data), far.Size};
}

std::span<const Member> Value::Members() const {
  if (raw_.Is() != Kind::Map) return {};
  const Far far = Load<Far>();
  return {static_cast<const Member*>(far.Data), far.Size};
}

void Value::Release(const void* data, size_t size, Kind kind) {
  SharedBlock* const block = Block(data);
  // The acquire and release order makes what other threads did with the block visible here before
  // it is destroyed.
  if (block->References.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (kind == Kind::Map) {
    std::destroy_n(static_cast<const Member*>(data), size);
  } else if (kind != Kind::Text && kind != Kind::Bytes) {
    std::destroy_n(static_cast<const Value*>(data), size);
  }
  operator delete(block);
}

bool Value::operator==(const Value& other) const {
  // Kinds must match first, so text and bytes with the same contents are unequal.
  if (raw_.Is() != other.raw_.Is()) return false;
  if (IsList()) return std::ranges::equal(Items(), other.Items());
  switch (raw_.Is()) {
    case Kind::Null: return true;
    case Kind::Bool: return AsBool() == other.AsBool();
    case Kind::Float32: return AsFloat32() == other.AsFloat32();
    case Kind::Float64: return AsFloat64() == other.AsFloat64();
    case Kind::Address: return AsAddress() == other.AsAddress();
    case Kind::Text:
    case Kind::Bytes: return String() == other.String();
    case Kind::Map: return std::ranges::equal(Members(), other.Members());
    default: return Load<uint64_t>() == other.Load<uint64_t>();
  }
}

}  // namespace marrowgate::jzdata
