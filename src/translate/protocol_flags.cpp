#include "translate/protocol_flags.h"

namespace marrowgate::translate {
namespace {

uint64_t ReverseBits(uint64_t word, size_t width) {
  uint64_t reversed = 0;
  for (size_t bit = 0; bit < width; ++bit) reversed = reversed << 1 | (word >> bit & 1);
  return reversed;
}

// An element that carries one flag is written as the whole word would be.
void AssignSingleFlag(Element& e, uint64_t raw, std::span<const Flag> flags, uint64_t mask) {
  if (raw == 0) return;
  e.SetKey("bits", mask);
  e.Set("tags", Tags(flags, raw & 1 ? mask : 0));
}

}  // namespace

void tcpFlags(Element& e) {
  Copy<"bits">(e);
  if (const auto word = e.Raw().AsUint()) e.Set("tags", Tags(kTcpFlags, *word));
}

// Exporters number the option kinds from either end. Eight bytes whose leading bits are all clear
// are taken to count from the least significant.
void tcpOptions(Element& e, base::ByteView bytes) {
  const uint64_t word = base::BigBytesToUint64(bytes);
  e.SetKey("bits", word);
  if (bytes.size() != 4 && bytes.size() != 8) return;
  const bool fromLowEnd = bytes.size() == 8 && word <= 0x3'FFFF'FFFF;
  e.Set("tags", Tags(kTcpOptions, fromLowEnd ? word : ReverseBits(word, 8 * bytes.size())));
}

void ipFragFlagsByte(Element& e, uint64_t octet) {
  e.SetKey("bits", octet >> 5);
  if (octet != 0) e.Set("tags", Tags(kIpFragFlagsBits, octet >> 5));
}

void dnsFlagAa(Element& e, uint64_t raw) { AssignSingleFlag(e, raw, kDnsFlags, 64); }

void dnsExtFlagDo(Element& e, uint64_t raw) { AssignSingleFlag(e, raw, kDnsExtFlags, 32768); }

void vxlanFlags(Element& e, uint64_t word) {
  Flags<kVxlanFlags, ForZero::Nothing>(e);
  if (word != 0) e.Set("vxlan.version.ver"_field, word >> 4 & 3);
}

}  // namespace marrowgate::translate
