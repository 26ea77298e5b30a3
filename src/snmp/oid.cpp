/*
 * Converts object identifiers between dotted text and their BER content bytes, and compares,
 * extends and cuts them. Parse and FromEncoded are the ways in from outside, and both leave the
 * bytes in the shortest form, without which equality and prefix tests on bytes would fail.
 * AppendArc and TakeArc are the two halves of the arc encoding on which the rest is built.
 */
#include "snmp/oid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

#include "base/text.h"

namespace marrowgate::snmp {
namespace {

// An arc is written in groups of seven bits; every byte but its last has this bit set.
constexpr uint8_t kMore = 0x80;

// RFC 2578 allows 32 bits, but agents exceed them, and one odd index must not cost a whole table.
constexpr size_t kMaxArcSize = 9;
// Nine groups of seven bits make 63, so an arc accepted from the wire also fits an int64_t.
constexpr uint64_t kMaxArc = std::numeric_limits<int64_t>::max();

void AppendArc(base::Bytes& out, uint64_t arc) {
  // Starts at the highest group in use. For 16384, which has 15 bits, the shift begins at 14 and
  // the bytes are 81 80 00. The `| 1` gives zero a width of one bit, so it is written as a single
  // 00.
  for (int shift = (std::bit_width(arc | 1) - 1) / 7 * 7; shift > 0; shift -= 7) {
    out.push_back(static_cast<uint8_t>(arc >> shift) | kMore);
  }
  out.push_back(arc & 0x7f);
}

// Removes the first arc from the view. The view must not be empty and must end with a byte whose
// top bit is clear, or the loop would run past it.
uint64_t TakeArc(base::ByteView& encoded) {
  uint64_t arc = 0;
  size_t size = 0;
  do {
    arc = arc << 7 | (encoded[size] & 0x7f);
  } while (encoded[size++] & kMore);
  encoded = encoded.subspan(size);
  return arc;
}

void AppendArcText(std::string& text, uint64_t arc) {
  // Room for the dot and the 20 digits of the largest 64-bit number.
  char digits[21] = {'.'};
  text.append(digits, std::to_chars(digits + 1, std::end(digits), arc).ptr);
}

void AppendArcsText(std::string& text, base::ByteView encoded) {
  while (!encoded.empty()) AppendArcText(text, TakeArc(encoded));
}

Result<std::vector<int64_t>> ParseArcs(std::string_view text) {
  auto arcs = Split(text);
  // Split lets negative numbers through, but an arc cannot be one. An empty text has already
  // failed there, so `min` gets at least one number.
  if (arcs && std::ranges::min(*arcs) < 0) arcs = Fail("an arc is negative");
  if (!arcs) {
    return Fail("failed to convert OID part due to malformed OID {}, {}", text, arcs.error());
  }
  return arcs;
}

// Decoding and re-encoding each arc drops leading 80 bytes: 80 80 06 becomes 06.
base::Bytes WithoutPadding(base::ByteView content) {
  base::Bytes encoded;
  while (!content.empty()) AppendArc(encoded, TakeArc(content));
  return encoded;
}

}  // namespace

Result<std::vector<int64_t>> Split(std::string_view index) {
  if (index.starts_with('.')) index.remove_prefix(1);
  std::vector<int64_t> numbers;
  for (const std::string_view part : base::Split(index, '.')) {
    ASSIGN_OR_RETURN(const int64_t number, base::ParseDecimal<int64_t>(part));
    numbers.push_back(number);
  }
  return numbers;
}

Result<OID> OID::Parse(std::string_view text) {
  ASSIGN_OR_RETURN(const std::vector<int64_t> arcs, ParseArcs(text));
  // The first two arcs share one number.
  if (arcs.size() < 2 || arcs[0] > 2 || uint64_t(arcs[1]) > (arcs[0] < 2 ? 39 : kMaxArc - 80)) {
    return Fail("malformed OID {}: it does not begin with two valid arcs", text);
  }
  base::Bytes encoded;
  // For .2.999 the shared number is 2 * 40 + 999 = 1079, written as 88 37.
  AppendArc(encoded, arcs[0] * 40 + arcs[1]);
  for (const int64_t arc : std::span(arcs).subspan(2)) AppendArc(encoded, arc);
  return OID(encoded);
}

std::optional<OID> OID::FromEncoded(base::ByteView content) {
  if (content.empty()) return OID();
  size_t leading = 0;  // the bytes of the current arc so far
  bool padded = false;
  for (const uint8_t byte : content) {
    if (byte & kMore) [[unlikely]] {
      // A leading 80 adds only zero bits. It is tolerated but must be removed, or equal OIDs would
      // differ in their bytes.
      padded |= leading == 0 && byte == kMore;
      // The ninth byte of an arc must be its last, so one more continuation is refused.
      if (++leading == kMaxArcSize) return {};
    } else {
      leading = 0;
    }
  }
  // The content ended in the middle of an arc, which TakeArc could not survive.
  if (leading > 0) return {};
  return padded ? OID(WithoutPadding(content)) : OID(content);
}

std::string OID::String() const {
  std::string text;
  base::ByteView rest = Encoded();
  if (rest.empty()) return text;
  const uint64_t pair = TakeArc(rest);
  // The quotient is capped at 2 because only below 2 is the second arc limited to 39: 1079 / 40 is
  // 26, yet the arcs are 2 and 999.
  const uint64_t first = std::min<uint64_t>(pair / 40, 2);
  AppendArcText(text, first);
  AppendArcText(text, pair - first * 40);
  AppendArcsText(text, rest);
  return text;
}

std::optional<ObjectIndex> OID::IndexUnder(const OID& prefix) const {
  if (prefix.Empty() || !StartsWith(prefix) || *this == prefix) return {};
  ObjectIndex index;
  // The cut falls between two arcs, since the prefix ends with a complete one.
  AppendArcsText(index, Encoded().subspan(prefix.Encoded().size()));
  return index;
}

Result<OID> OID::WithIndex(std::string_view index) const {
  if (index.empty()) return *this;
  ASSIGN_OR_RETURN(const std::vector<int64_t> arcs, ParseArcs(index));
  base::Bytes encoded(Encoded().begin(), Encoded().end());
  for (const int64_t arc : arcs) AppendArc(encoded, arc);
  return OID(encoded);
}

OID OID::WithArc(uint64_t arc) const {
  base::Bytes encoded(Encoded().begin(), Encoded().end());
  AppendArc(encoded, arc);
  return OID(encoded);
}

std::strong_ordering OID::operator<=>(const OID& other) const {
  base::ByteView ours = Encoded();
  base::ByteView theirs = other.Encoded();
  while (!ours.empty() && !theirs.empty()) {
    if (const auto order = TakeArc(ours) <=> TakeArc(theirs); order != 0) return order;
  }
  // One side is used up here, so an ancestor sorts before what lies below it.
  return ours.size() <=> theirs.size();
}

std::vector<std::string> ToStrings(std::span<const OID> oids) {
  std::vector<std::string> texts;
  texts.reserve(oids.size());
  for (const OID& oid : oids) texts.push_back(oid.String());
  return texts;
}

}  // namespace marrowgate::snmp
