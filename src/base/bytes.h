#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowgate::base {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Eight bytes in the machine's own order, from any alignment.
inline uint64_t LoadWord(const void* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Big-endian numbers of one byte up to the width in the name. Any other length gives 0.

constexpr uint64_t BigBytesToUint64(ByteView bytes) {
  if (bytes.size() > 8) return 0;
  uint64_t value = 0;
  for (const uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

constexpr uint32_t BigBytesToUint32(ByteView bytes) {
  return bytes.size() > 4 ? 0 : static_cast<uint32_t>(BigBytesToUint64(bytes));
}

constexpr uint32_t BigBytesToUint24(ByteView bytes) {
  return bytes.size() > 3 ? 0 : BigBytesToUint32(bytes);
}

constexpr uint16_t BigBytesToUint16(ByteView bytes) {
  return bytes.size() > 2 ? 0 : static_cast<uint16_t>(BigBytesToUint32(bytes));
}

constexpr uint8_t BigBytesToUint8(ByteView bytes) { return bytes.size() == 1 ? bytes[0] : 0; }

constexpr int64_t BigBytesToInt64(ByteView bytes) {
  if (bytes.empty() || bytes.size() > 8) return 0;
  const size_t unused = 64 - 8 * bytes.size();
  return static_cast<int64_t>(BigBytesToUint64(bytes) << unused) >> unused;
}

constexpr int32_t BigBytesToInt32(ByteView bytes) {
  return bytes.size() > 4 ? 0 : static_cast<int32_t>(BigBytesToInt64(bytes));
}

constexpr float BigBytesToFloat32(ByteView bytes) {
  return std::bit_cast<float>(BigBytesToUint32(bytes));
}

/// Exactly four bytes are a single-precision number.
constexpr double BigBytesToFloat64(ByteView bytes) {
  return bytes.size() == 4 ? BigBytesToFloat32(bytes)
                           : std::bit_cast<double>(BigBytesToUint64(bytes));
}

/// Lower case, with `separator` between bytes.
std::string EncodeHex(ByteView bytes, std::string_view separator = "");
std::optional<Bytes> DecodeHex(std::string_view text);

enum class Padding : bool { Omitted, Required };

/// The standard alphabet of RFC 4648. Decoding skips nothing, not even line ends.
std::string EncodeBase64(ByteView bytes, Padding padding = Padding::Required);
std::optional<Bytes> DecodeBase64(std::string_view text, Padding padding = Padding::Required);

/// From the kernel's secure generator.
void FillRandom(std::span<uint8_t> bytes);

/// The RFC 4122 text of 16 bytes.
std::string FormatUuid(std::span<const uint8_t, 16> bytes);

/// A random (version 4) UUID.
std::string NewUuid();

}  // namespace marrowgate::base
