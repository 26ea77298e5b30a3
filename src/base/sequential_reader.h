#pragma once

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/bytes.h"
#include "base/ip_address.h"

namespace marrowgate::base {

/// The cursor under every wire parser. What it returns are views into the data it was given.
///
/// The plain operations stop at the end of the data and give what was left. The `Unsafe` ones are
/// for callers that have checked `Unread`; if the check was wrong they throw `std::out_of_range`.
class SequentialReader {
 public:
  explicit SequentialReader(ByteView data) : rest_(data) {}

  size_t Unread() const { return rest_.size(); }
  ByteView Rest() const { return rest_; }

  ByteView Next(size_t count) { return Take(std::min(count, Unread())); }
  void Skip(size_t count) { Next(count); }
  uint8_t NextBigUint8() { return BigBytesToUint8(Next(1)); }
  uint16_t NextBigUint16() { return BigBytesToUint16(Next(2)); }
  uint32_t NextBigUint24() { return BigBytesToUint24(Next(3)); }
  uint32_t NextBigUint32() { return BigBytesToUint32(Next(4)); }
  std::string NextHexString(size_t count) { return EncodeHex(Next(count)); }

  /// All `count` bytes, or nothing and no move.
  std::optional<ByteView> TryNext(size_t count) {
    return count <= Unread() ? std::optional(Take(count)) : std::nullopt;
  }

  std::optional<IPAddress> NextIPv4() {
    return Unread() >= 4 ? IPAddress::FromBytes(Take(4)) : std::nullopt;
  }

  ByteView PeekUnsafe(size_t count) const {
    if (count > Unread()) [[unlikely]]
      throw std::out_of_range("read past the end of the data");
    return rest_.first(count);
  }

  ByteView NextUnsafe(size_t count) { return Take(PeekUnsafe(count).size()); }
  void SkipUnsafe(size_t count) { NextUnsafe(count); }
  uint8_t NextBigUint8Unsafe() { return NextUnsafe(1)[0]; }
  uint16_t NextBigUint16Unsafe() { return BigBytesToUint16(NextUnsafe(2)); }
  uint32_t NextBigUint24Unsafe() { return BigBytesToUint24(NextUnsafe(3)); }
  uint32_t NextBigUint32Unsafe() { return BigBytesToUint32(NextUnsafe(4)); }
  uint64_t NextBigUint64Unsafe() { return BigBytesToUint64(NextUnsafe(8)); }
  IPAddress NextIPv4Unsafe() { return *IPAddress::FromBytes(NextUnsafe(4)); }
  IPAddress NextIPv6Unsafe() { return *IPAddress::FromBytes(NextUnsafe(16)); }
  std::span<const uint8_t, 6> NextMACAddressUnsafe() { return NextUnsafe(6).first<6>(); }

 private:
  ByteView Take(size_t count) {
    const ByteView taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }

  ByteView rest_;
};

}  // namespace marrowgate::base
