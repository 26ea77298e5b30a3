#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/sequential_reader.h"

// The subset of the Basic Encoding Rules that SNMP uses: one-byte tags and definite lengths.
namespace marrowgate::snmp {

inline constexpr uint8_t kIntegerTag = 0x02;
inline constexpr uint8_t kOctetsTag = 0x04;
inline constexpr uint8_t kNullTag = 0x05;
inline constexpr uint8_t kOidTag = 0x06;
inline constexpr uint8_t kSequenceTag = 0x30;

struct BerElement {
  uint8_t Tag = 0;
  base::ByteView Content;
};

/// The content of an integer, or nothing if it is empty or exceeds 64 bits. Unsigned types are
/// never sign-extended, since agents often leave out their leading zero.
inline std::optional<uint64_t> BerUnsigned(base::ByteView content) {
  while (content.size() > 8 && content[0] == 0) content = content.subspan(1);
  if (content.empty() || content.size() > 8) return {};
  return base::BigBytesToUint64(content);
}

inline std::optional<int64_t> BerSigned(base::ByteView content) {
  if (content.empty() || content.size() > 8) return {};
  return base::BigBytesToInt64(content);
}

/// Reads the elements of one level. After the first fault every read gives something empty, so a
/// parser reads all that it expects and then asks `Failed` once.
class BerReader {
 public:
  explicit BerReader(base::ByteView data) : in_(data) {}

  bool Failed() const { return failed_; }
  bool AtEnd() const { return in_.Unread() == 0; }

  BerElement Next() {
    const auto head = in_.TryNext(2);
    if (!head) return Refuse();
    uint64_t length = (*head)[1];
    if (length & 0x80) [[unlikely]] {  // the long form, which need not be minimal
      const auto number = BerUnsigned(in_.TryNext(length & 0x7f).value_or(base::ByteView()));
      if (!number) return Refuse();
      length = *number;
    }
    const auto content = in_.TryNext(length);
    return content ? BerElement{(*head)[0], *content} : Refuse();
  }

  base::ByteView Content(uint8_t tag) {
    const BerElement element = Next();
    return element.Tag == tag ? element.Content : Refuse().Content;
  }

  std::string_view Text() { return base::AsText(Content(kOctetsTag)); }

  int64_t Integer() {
    const auto number = BerSigned(Content(kIntegerTag));
    if (!number) Refuse();
    return number.value_or(0);
  }

 private:
  BerElement Refuse() {
    failed_ = true;
    in_.Skip(in_.Unread());
    return {};
  }

  base::SequentialReader in_;
  bool failed_ = false;
};

class BerWriter {
 public:
  /// With room for a payload of that size and the usual framing round it.
  explicit BerWriter(size_t payloadSize = 0) { out_.reserve(payloadSize + 64); }

  /// An element whose content is whatever `write` writes.
  void Nest(uint8_t tag, auto&& write) {
    out_.push_back(tag);
    out_.push_back(0);
    const size_t start = out_.size();
    write();
    SetLength(start);
  }

  void Element(uint8_t tag, base::ByteView content) {
    Nest(tag, [&] { Raw(content); });
  }
  void Text(std::string_view text) { Element(kOctetsTag, base::AsBytes(text)); }
  void Integer(__int128 number, uint8_t tag = kIntegerTag);

  /// Bytes that are encoded already.
  void Raw(base::ByteView bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

  base::Bytes Take() { return std::move(out_); }

 private:
  void SetLength(size_t start);

  base::Bytes out_;
};

}  // namespace marrowgate::snmp
