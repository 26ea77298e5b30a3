/*
 * Implements the simplest translators, which write a value unchanged or as formatted bytes, or
 * drop it when it equals a filler.
 */
#include "translate/primitives.h"

namespace marrowgate::translate {

void skip(Element&) {}

void octetsHex(Element& e, base::ByteView bytes) { e.Set(base::EncodeHex(bytes)); }

void octetsHexNotEmpty(Element& e, base::ByteView bytes) {
  // Up to eight bytes are dropped if they amount to zero; longer values exceed 64 bits and are
  // written without that test.
  if (bytes.size() > 8 || base::BigBytesToUint64(bytes) != 0) octetsHex(e, bytes);
}

void uuid(Element& e, base::ByteView bytes) {
  // Any length other than 16 is passed on raw.
  e.Set(bytes.size() == 16 ? base::FormatUuid(bytes.first<16>()) : e.Raw());
}

void stringNotDash(Element& e, std::string_view text) {
  if (text != "-") e.Set(e.Raw());
}

void stringNotEmpty(Element& e, std::string_view text) {
  if (!text.empty()) e.Set(e.Raw());
}

void uintNotZero(Element& e, uint64_t number) {
  if (number != 0) e.Set(number);
}

void uintNot255(Element& e, uint64_t number) {
  if (number != 255) e.Set(number);
}

}  // namespace marrowgate::translate
