#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/ip_address.h"

namespace marrowgate::jzdata {

/// The enumerations of Azure flow tuples, which translators tell apart from plain integers.
enum class FlowDirection : int64_t {};
enum class FlowState : int64_t {};
enum class FlowEncryption : int64_t {};

struct Member;

/// The immutable value of a field or a raw element, in 24 bytes. Numbers, addresses and short texts
/// lie inside it; longer texts, lists and maps are shared between copies, across threads too.
///
/// Kinds are strict: `Value(1)` is signed, `Value(1U)` unsigned, and each reading gives nothing for
/// any kind but its own.
class Value {
 public:
  enum class Kind : uint8_t {
    Null,
    Bool,
    Uint,
    Int,
    Float32,
    Float64,
    Text,
    Bytes,
    Address,
    Time,
    TextList,
    UintList,
    IntList,
    List,
    Map,
    FlowDirection,
    FlowState,
    FlowEncryption,
  };

  Value() = default;
  Value(std::same_as<bool> auto truth) : Value(Kind::Bool, truth) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) Value(T number) : Value(Kind::Uint, uint64_t{number}) {}
  Value(std::signed_integral auto number) : Value(Kind::Int, int64_t{number}) {}
  Value(float number) : Value(Kind::Float32, number) {}
  Value(double number) : Value(Kind::Float64, number) {}
  Value(const base::IPAddress& address) : Value(Kind::Address, address) {}
  Value(base::Time time) : Value(Kind::Time, time) {}
  Value(FlowDirection direction) : Value(Kind::FlowDirection, direction) {}
  Value(FlowState state) : Value(Kind::FlowState, state) {}
  Value(FlowEncryption encryption) : Value(Kind::FlowEncryption, encryption) {}

  /// These copy the text.
  Value(std::string_view text) : Value(Kind::Text, text) {}
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text)) {}

  /// A text that lives as long as the process, as a literal or a table row does. It is not copied.
  static Value Static(std::string_view text) {
    return Value(Kind::Text, Far{text.data(), text.size()}, Storage::Static);
  }

  static Value FromBytes(base::ByteView bytes) { return Value(Kind::Bytes, base::AsText(bytes)); }

  /// The items of the first three must be of the kind in the name.
  static Value TextList(std::vector<Value> items) { return List(Kind::TextList, std::move(items)); }
  static Value UintList(std::vector<Value> items) { return List(Kind::UintList, std::move(items)); }
  static Value IntList(std::vector<Value> items) { return List(Kind::IntList, std::move(items)); }
  static Value List(std::vector<Value> items) { return List(Kind::List, std::move(items)); }

  /// Sorts the members. Of two with one name the later stays.
  static Value Map(std::vector<Member> members);

  Value(const Value& other) noexcept : raw_(other.raw_) {
    if (raw_.Where() == Storage::Shared)
      Block(Load<Far>().Data)->References.fetch_add(1, std::memory_order_relaxed);
  }
  Value(Value&& other) noexcept
      : raw_{other.raw_.Words[0], other.raw_.Words[1], std::exchange(other.raw_.Words[2], 0)} {}
  Value& operator=(Value other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Value() {
    if (raw_.Where() == Storage::Shared) Release(Load<Far>().Data, Load<Far>().Size, raw_.Is());
  }

  Kind GetKind() const { return raw_.Is(); }
  bool IsNull() const { return raw_.Is() == Kind::Null; }
  bool IsList() const { return raw_.Is() >= Kind::TextList && raw_.Is() <= Kind::List; }

  std::optional<bool> AsBool() const { return As<bool>(Kind::Bool); }
  std::optional<uint64_t> AsUint() const { return As<uint64_t>(Kind::Uint); }
  std::optional<int64_t> AsInt() const { return As<int64_t>(Kind::Int); }
  std::optional<float> AsFloat32() const { return As<float>(Kind::Float32); }
  std::optional<double> AsFloat64() const { return As<double>(Kind::Float64); }
  std::optional<base::IPAddress> AsAddress() const { return As<base::IPAddress>(Kind::Address); }
  std::optional<base::Time> AsTime() const { return As<base::Time>(Kind::Time); }
  std::optional<FlowDirection> AsFlowDirection() const {
    return As<FlowDirection>(Kind::FlowDirection);
  }
  std::optional<FlowState> AsFlowState() const { return As<FlowState>(Kind::FlowState); }
  std::optional<FlowEncryption> AsFlowEncryption() const {
    return As<FlowEncryption>(Kind::FlowEncryption);
  }

  // The views below end when this value is moved, assigned to or destroyed.

  std::optional<std::string_view> AsText() const {
    return raw_.Is() == Kind::Text ? std::optional(String()) : std::nullopt;
  }
  std::optional<base::ByteView> AsBytes() const {
    return raw_.Is() == Kind::Bytes ? std::optional(base::AsBytes(String())) : std::nullopt;
  }

  /// Empty unless it is a list of any kind, or a map.
  std::span<const Value> Items() const;
  std::span<const Member> Members() const;

  /// The same kind and the same content.
  bool operator==(const Value& other) const;

 private:
  enum class Storage : uint8_t { Inline, Static, Shared };
  static constexpr size_t kInlineSize = 21;

  struct Far {
    const void* Data;
    size_t Size;
  };

  /// The head of a shared allocation. Characters, items or members follow it.
  struct SharedBlock {
    std::atomic<size_t> References = 1;
  };

  /// 21 bytes of payload, then the length of an inline text, the storage and the kind. They are
  /// written as whole words only: reading back what was just written in pieces stalls the CPU.
  struct Raw {
    size_t InlineSize() const { return Words[2] >> 40 & 0xff; }
    Storage Where() const { return static_cast<Storage>(Words[2] >> 48); }
    Kind Is() const { return static_cast<Kind>(Words[2] >> 56); }

    uint64_t Words[3];
  };
  static_assert(std::endian::native == std::endian::little);

  static constexpr uint64_t Tag(Kind kind, Storage where, uint64_t inlineSize = 0) {
    return uint64_t(kind) << 56 | uint64_t(where) << 48 | inlineSize << 40;
  }

  template <typename T>
  Value(Kind kind, const T& payload, Storage where = Storage::Inline) {
    std::memcpy(raw_.Words, &payload, sizeof payload);
    raw_.Words[2] |= Tag(kind, where);
  }

  Value(Kind kind, std::string_view text) {
    const size_t size = text.size();
    if (size > kInlineSize) {
      raw_ = ShareText(kind, text);
      return;
    }
    // The word that begins at `at`, read from where the text still has eight characters.
    const auto word = [&](size_t at) -> uint64_t {
      if (size <= at) return 0;
      const size_t from = std::min(at, size - 8);
      return base::LoadWord(text.data() + from) >> 8 * (at - from);
    };
    uint64_t first = size < 8 ? 0 : word(0);
    for (size_t i = 0; size < 8 && i < size; ++i)
      first |= uint64_t{static_cast<uint8_t>(text[i])} << 8 * i;
    raw_ = {first, word(8), word(16) | Tag(kind, Storage::Inline, size)};
  }

  template <typename T>
  T Load() const {
    T payload;
    std::memcpy(static_cast<void*>(&payload), raw_.Words, sizeof payload);
    return payload;
  }

  template <typename T>
  std::optional<T> As(Kind kind) const {
    return raw_.Is() == kind ? std::optional(Load<T>()) : std::nullopt;
  }

  std::string_view String() const {
    if (raw_.Where() == Storage::Inline)
      return {reinterpret_cast<const char*>(raw_.Words), raw_.InlineSize()};
    const Far far = Load<Far>();
    return {static_cast<const char*>(far.Data), far.Size};
  }

  static SharedBlock* Block(const void* data) {
    return static_cast<SharedBlock*>(const_cast<void*>(data)) - 1;
  }

  static Value List(Kind kind, std::vector<Value> items);
  template <typename T>
  static Value Share(Kind kind, std::span<T> elements);
  static Raw ShareText(Kind kind, std::string_view text);

  /// By value, so that no temporary needs an address and each can live in registers.
  static void Release(const void* data, size_t size, Kind kind);

  Raw raw_{};
};

static_assert(sizeof(Value) == 24);

struct Member {
  bool operator==(const Member&) const = default;

  std::string Name;
  jzdata::Value Value;
};

}  // namespace marrowgate::jzdata
