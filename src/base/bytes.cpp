/*
 * Converts bytes to and from hexadecimal and Base64 text, and makes random bytes and UUIDs. The
 * decoders return nothing at all when they meet a wrong length or a foreign character, never a
 * partial result. A new UUID passes through three steps: random bytes, fixed version bits, then
 * hexadecimal groups. No state is kept between calls.
 */
#include "base/bytes.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/core.h>

namespace marrowgate::base {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of the alphabet, computed at compile time, with -1 for any byte that is not a digit.
constexpr auto kBase64Values = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int8_t i = 0; i < 64; ++i) values[static_cast<uint8_t>(kBase64Digits[i])] = i;
  return values;
}();

// Setting bit 0x20 folds upper case into lower: 'F' becomes 'f', which is 5 past 'a' and so 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int letter = (c | 0x20) - 'a';
  return letter >= 0 && letter < 6 ? letter + 10 : -1;
}

}  // namespace

std::string EncodeHex(ByteView bytes, std::string_view separator) {
  // Without this return, subtracting the separator's length from zero would wrap around to a huge
  // size.
  if (bytes.empty()) return {};
  std::string text(bytes.size() * (2 + separator.size()) - separator.size(), '\0');
  char* out = text.data();
  for (const uint8_t byte : bytes) {
    if (out != text.data()) {
      for (const char c : separator) *out++ = c;
    }
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 15];
  }
  return text;
}

std::optional<Bytes> DecodeHex(std::string_view text) {
  if (text.size() % 2 != 0) return {};
  Bytes bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::string EncodeBase64(ByteView bytes, Padding padding) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t pending = 0;
  int bits = 0;
  for (const uint8_t byte : bytes) {
    pending = pending << 8 | byte;
    // Between bytes 0, 2 or 4 bits wait. Older bits stay in the word, and the mask with 63 drops
    // them.
    for (bits += 8; bits >= 6; bits -= 6) text += kBase64Digits[pending >> (bits - 6) & 63];
  }
  // Zeros fill up the last digit. The byte 0x4d gives 'T' and leaves 2 bits, which become 'Q', and
  // padding makes it "TQ==".
  if (bits > 0) text += kBase64Digits[pending << (6 - bits) & 63];
  if (padding == Padding::Required) text.append(-text.size() % 4, '=');
  return text;
}

std::optional<Bytes> DecodeBase64(std::string_view text, Padding padding) {
  if (padding == Padding::Required) {
    if (text.size() % 4 != 0) return {};
    // A third '=' is left in place and then rejected as a foreign character.
    for (int i = 0; i < 2 && text.ends_with('='); ++i) text.remove_suffix(1);
  }
  // One digit over carries only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return {};
  Bytes bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t pending = 0;
  int bits = 0;
  for (const uint8_t c : AsBytes(text)) {
    if (kBase64Values[c] < 0) return {};
    pending = pending << 6 | kBase64Values[c];
    bits += 6;
    if (bits >= 8) bytes.push_back(static_cast<uint8_t>(pending >> (bits -= 8)));
  }
  return bytes;
}

void FillRandom(std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    // The kernel may fill only part of the span, or be interrupted by a signal, so the loop goes
    // on with what remains.
    const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
    if (count >= 0) {
      bytes = bytes.subspan(count);
    } else if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
  }
}

std::string FormatUuid(std::span<const uint8_t, 16> bytes) {
  const auto group = [&](size_t at, size_t size) { return EncodeHex(bytes.subspan(at, size)); };
  return fmt::format("{}-{}-{}-{}-{}", group(0, 4), group(4, 2), group(6, 2), group(8, 2),
                     group(10, 6));
}

std::string NewUuid() {
  std::array<uint8_t, 16> bytes;
  FillRandom(bytes);
  // The high half of byte 6 is the version, and the top two bits of byte 8 are the variant, 10.
  // The other 122 bits stay random.
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  return FormatUuid(bytes);
}

}  // namespace marrowgate::base
