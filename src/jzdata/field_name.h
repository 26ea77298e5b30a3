#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrowgate::jzdata {

/// A dotted field name, interned: as cheap to copy and compare as a pointer, valid for the life of
/// the process, and usable from any thread.
///
/// The table of names only grows, so intern only what the program or the operator's files name. For
/// a name that a peer chooses there is `RecordFields::SetOwned`.
class FieldName {
 public:
  /// The empty name.
  FieldName() : FieldName(Empty()) {}

  /// Both take a lock. On the road use a name made beforehand, `Child`, or `"a.b"_field`.
  static FieldName Intern(std::string_view text);
  static std::optional<FieldName> Find(std::string_view text);

  /// This name, a dot and `suffix`. After the first time it neither locks nor allocates, and for
  /// the first few children of a name it reads nothing outside this name's entry.
  FieldName Child(std::string_view suffix) const {
    const uint32_t near = std::min(entry_->NearCount.load(std::memory_order_acquire), kNear);
    for (uint32_t i = 0; i < near; ++i) {
      if (Matches(entry_->Near[i], suffix)) return FieldName(entry_->Near[i].Child);
    }
    return FarChild(suffix);
  }

  std::string_view Text() const { return entry_->Text; }

  /// Small and dense, in the order of interning.
  uint32_t Id() const { return entry_->Id; }

  /// A hash of the name that reads nothing from memory, for tables that the program keeps.
  uint32_t Hash() const {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry_) * 0x9e3779b97f4a7c15U >> 32);
  }

  /// `"name":`, escaped. It may be read up to the next multiple of `kKeyBlock` bytes.
  std::string_view JsonKey() const { return entry_->JsonKey; }
  static constexpr size_t kKeyBlock = 32;

  /// By `Id`, the place in byte order of every name interned so far.
  using SortOrder = std::shared_ptr<const std::vector<uint32_t>>;
  static SortOrder CurrentSortOrder();

  bool operator==(const FieldName&) const = default;

 private:
  struct Entry;
  struct Link {
    uint64_t Head;  // the suffix's first eight bytes, and zeros after a shorter one
    uint32_t Size;  // of the suffix, which the child's text ends in
    const Entry* Child;
    const Link* Next;
  };
  static constexpr uint32_t kNear = 4;
  struct Entry {
    uint32_t Id;
    mutable std::atomic<uint32_t> NearCount;  // the links in `Near` that are written
    std::string_view Text;
    std::string_view JsonKey;
    mutable Link Near[kNear];
    mutable std::atomic<const Link*> Far;  // the children after the first `kNear`
  };
  class Table;

  explicit FieldName(const Entry* entry) : entry_(entry) {}
  static FieldName Empty();
  FieldName FarChild(std::string_view suffix) const;

  // For a literal suffix the comparison is one or two instructions.
  static bool Matches(const Link& link, std::string_view suffix) {
    constexpr size_t kHead = sizeof link.Head;
    if (link.Size != suffix.size()) return false;
    if (std::memcmp(&link.Head, suffix.data(), std::min(suffix.size(), kHead)) != 0) return false;
    return suffix.size() <= kHead || link.Child->Text.ends_with(suffix);
  }

  const Entry* entry_;
};

template <size_t N>
struct FieldLiteral {
  consteval FieldLiteral(const char (&text)[N]) { std::copy_n(text, N, Text); }
  char Text[N];
};

}  // namespace marrowgate::jzdata

namespace marrowgate {

/// `"flow.src.ip.addr"_field` is interned at its first use.
template <jzdata::FieldLiteral Literal>
jzdata::FieldName operator""_field() {
  static const jzdata::FieldName name = jzdata::FieldName::Intern(Literal.Text);
  return name;
}

}  // namespace marrowgate
