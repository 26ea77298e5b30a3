/*
 * Converts between bytes and Bech32 text by regrouping bits into fives, each of which selects one
 * letter, and appending six letters of checksum. Decoding does little checking itself: it recovers
 * the bytes, encodes them again and compares the texts.
 */
#include "xstore/age/bech32.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace marrowgate::age {
namespace {

constexpr std::string_view kAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr size_t kChecksumSize = 6;

uint32_t Checksum(std::string_view prefix, std::string_view groups) {
  constexpr std::array<uint32_t, 5> kGenerator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                  0x2a1462b3};
  uint32_t sum = 1;
  const auto add = [&](uint32_t group) {
    // The sum has 30 bits; these are the top five, about to be shifted out, and each set one mixes
    // in a generator.
    const uint32_t top = sum >> 25;
    sum = (sum & 0x1ffffff) << 5 ^ group;
    for (size_t i = 0; i < kGenerator.size(); ++i) sum ^= top >> i & 1 ? kGenerator[i] : 0;
  };
  const std::string lower = base::ToLower(prefix);
  for (const uint8_t c : lower) add(c >> 5);
  add(0);
  for (const uint8_t c : lower) add(c & 31);
  for (const uint8_t group : groups) add(group);
  // Six zero groups hold the place of the checksum itself.
  for (size_t i = 0; i < kChecksumSize; ++i) add(0);
  return sum ^ 1;
}

// Cuts groups of `from` bits into groups of `to` bits, padding the last with zeros.
std::string Regroup(std::string_view groups, int from, int to) {
  std::string result;
  const uint32_t mask = (1u << to) - 1;
  uint32_t pending = 0;
  int bits = 0;
  for (const uint8_t group : groups) {
    pending = pending << from | group;
    // One byte 0xFF cut into fives gives 31 and leaves three bits, which the padding below turns
    // into 28. Bits already emitted stay in `pending` but are masked off.
    for (bits += from; bits >= to;) result += static_cast<char>(pending >> (bits -= to) & mask);
  }
  if (bits > 0) result += static_cast<char>(pending << (to - bits) & mask);
  return result;
}

}  // namespace

std::string EncodeBech32(std::string_view prefix, std::string_view bytes) {
  const std::string groups = Regroup(bytes, 8, 5);
  const uint32_t sum = Checksum(prefix, groups);
  std::string text = std::string(prefix) + '1';
  for (const char group : groups) text += kAlphabet[group];
  // The highest five bits of the sum come first.
  for (size_t i = kChecksumSize; i-- > 0;) text += kAlphabet[sum >> 5 * i & 31];
  // The checksum is computed in lower case, so an upper-case prefix changes just the letters'
  // case.
  return text.starts_with(base::ToLower(prefix)) ? text : base::ToUpper(text);
}

Result<std::string> DecodeBech32(std::string_view prefix, std::string_view text) {
  if (!text.starts_with(std::string(prefix) + '1')) return Fail("expected '{}1' first", prefix);
  std::string groups = base::ToLower(text.substr(prefix.size() + 1));
  if (groups.size() < kChecksumSize) return Fail("too short");
  groups.resize(groups.size() - kChecksumSize);
  for (char& c : groups) {
    const size_t value = kAlphabet.find(c);
    if (value == kAlphabet.npos) return Fail("invalid character");
    c = static_cast<char>(value);
  }
  // Encoding again checks the sum, the padding and the case at once.
  std::string bytes = Regroup(groups, 5, 8).substr(0, groups.size() * 5 / 8);
  // For example, 52 groups carry 260 bits: 32 bytes and four spare bits. The spare bits are
  // dropped above, and if any was set the new text differs here.
  if (EncodeBech32(prefix, bytes) != text) return Fail("invalid checksum");
  return bytes;
}

}  // namespace marrowgate::age
