/*
 * Splits routing identifiers, from AS numbers and communities to route distinguishers and label
 * words, into fields below an element's name. Single values arrive already unwrapped through `On`,
 * while the list translators check the kind themselves and then run the same text helpers over
 * each number. A single value and a list therefore read alike.
 */
#include "translate/routing.h"

#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/sequential_reader.h"
#include "netenum/netenum.h"

namespace marrowgate::translate {
namespace {

Value AsOrg(uint64_t asn) { return Value::Static(netenum::IanaAsnDetail(asn).value_or("unknown")); }

Value AsLabel(uint64_t asn) { return fmt::format("{} ({})", *AsOrg(asn).AsText(), asn); }

// The high 16 bits, a colon and the low 16 bits: 0xFC000064 becomes "64512:100".
Value CommunityText(uint64_t community) {
  return fmt::format("{}:{}", community >> 16, community & 0xFFFF);
}

// Owner and meaning are looked up apart, the meaning by the whole text, so either may be unknown:
// "64512: unknown (64512:100)".
Value CommunityName(uint64_t community) {
  const auto handle = netenum::IanaAsnName(community >> 16);
  const std::string owner = handle ? std::string(*handle) : std::to_string(community >> 16);
  const Value text = CommunityText(community);
  const auto meaning = netenum::IanaBgpCommunitiesName(*text.AsText());
  return meaning ? fmt::format("{}: {}", owner, *meaning)
                 : fmt::format("{}: unknown ({})", owner, *text.AsText());
}

// TextOfEach dereferences each item as an unsigned integer, so its callers check this first.
bool HasNumbers(const Value& value) {
  return value.GetKind() == Value::Kind::UintList && !value.Items().empty();
}

// Keeps order and length, so position i in each list describes the same number.
Value TextOfEach(const Value& numbers, Value (*text)(uint64_t)) {
  std::vector<Value> texts;
  texts.reserve(numbers.Items().size());
  for (const Value& number : numbers.Items()) texts.push_back(text(*number.AsUint()));
  return Value::TextList(std::move(texts));
}

}  // namespace

bool AssignRouteDistinguisher(Element& e, FieldName name, base::ByteView bytes) {
  base::SequentialReader reader(bytes);
  const uint16_t type = reader.NextBigUint16();
  if (type > 2) return false;
  const base::ByteView administrator = reader.Next(type == 0 ? 2 : 4);
  if (type != 1) {
    const uint64_t asn = base::BigBytesToUint64(administrator);
    e.Set(name.Child("as.asn"), asn);
    if (const auto org = netenum::IanaAsnDetail(asn))
      e.Set(name.Child("as.org"), Value::Static(*org));
  } else if (const auto address = base::IPAddress::FromBytes(administrator)) {
    e.Set(name.Child("ip.addr"), *address);
  }
  // Administrator and number share six bytes, split 2+4 for type 0 and 4+2 for types 1 and 2.
  e.Set(name.Child("subfield"), base::BigBytesToUint64(reader.Next(type == 0 ? 4 : 2)));
  return true;
}

void ianaAsn(Element& e, uint64_t asn) {
  if (asn == 0) return;
  e.Set("asn", asn);
  e.Set("org", AsOrg(asn));
  e.Set("label", AsLabel(asn));
}

void ianaAsnHops(Element& e) {
  if (!HasNumbers(e.Raw())) return;
  e.Set("asn", e.Raw());
  e.Set("org", TextOfEach(e.Raw(), AsOrg));
  e.Set("label", TextOfEach(e.Raw(), AsLabel));
}

void bgpCommunity(Element& e, uint64_t community) {
  e.Set("id", CommunityText(community));
  e.Set("name", CommunityName(community));
}

void bgpCommunities(Element& e) {
  if (!HasNumbers(e.Raw())) return;
  e.Set("id", TextOfEach(e.Raw(), CommunityText));
  e.Set("name", TextOfEach(e.Raw(), CommunityName));
}

void mplsIpVpnRouteDist(Element& e, base::ByteView bytes) {
  // Written before the type is checked, so an unknown type still leaves its number. The call below
  // reads the type again from the start of `bytes`.
  e.SetKey("type.id", base::SequentialReader(bytes).NextBigUint16());
  AssignRouteDistinguisher(e, e.IE.Name, bytes);
}

void mplsLabelStack(Element& e, uint64_t entry) {
  // Shifts bind before masks. 0x64B gives bottom bit 1, class 5 and label 100.
  e.Set("s.id", entry & 1);
  e.Set("tc", entry >> 1 & 7);
  e.Set("label.value", entry >> 4);
}

// RFC 4385
void pwireCntrlWord(Element& e, uint64_t word) {
  // 0x00C50007 gives sequence 7, size 5, fragment bits 3 and flags 0; the top four bits are
  // ignored.
  e.Set("seq_num", word & 0xFFFF);
  e.Set("size", word >> 16 & 0x3F);
  e.Set("frag_flags.bits", word >> 22 & 3);
  e.Set("flags.bits", word >> 24 & 0xF);
}

}  // namespace marrowgate::translate
