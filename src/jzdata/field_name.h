#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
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

  /// This name, a dot and `suffix`. After the first time it neither locks nor allocates.
  FieldName Child(std::string_view suffix) const {
    for (const Link* link = entry_->Children.load(std::memory_order_acquire); link;
         link = link->Next) {
      if (link->Suffix == suffix) return FieldName(link->Child);
    }
    return AddChild(suffix);
  }

  std::string_view Text() const { return entry_->Text; }

  /// Small and dense, in the order of interning.
  uint32_t Id() const { return entry_->Id; }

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
    std::string_view Suffix;
    const Entry* Child;
    const Link* Next;
  };
  struct Entry {
    uint32_t Id;
    std::string_view Text;
    std::string_view JsonKey;
    mutable std::atomic<const Link*> Children;
  };
  class Table;

  explicit FieldName(const Entry* entry) : entry_(entry) {}
  static FieldName Empty();
  FieldName AddChild(std::string_view suffix) const;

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
