/*
 * Writes integers in the fewest two's-complement bytes, and fills in an element's length once its
 * content is there.
 */
#include "snmp/ber.h"

#include <bit>

namespace marrowgate::snmp {

void BerWriter::Integer(__int128 number, uint8_t tag) {
  // One byte holds -128 to 127, so 128 takes two: 00 80.
  int size = 1;
  while (number >> (8 * size - 1) != (number < 0 ? -1 : 0)) ++size;
  Nest(tag, [&] {
    while (size-- > 0) out_.push_back(static_cast<uint8_t>(number >> 8 * size));
  });
}

void BerWriter::SetLength(size_t start) {
  size_t length = out_.size() - start;
  if (length < 0x80) {
    out_[start - 1] = static_cast<uint8_t>(length);
    return;
  }
  size_t size = (std::bit_width(length) + 7) / 8;
  out_[start - 1] = static_cast<uint8_t>(0x80 | size);
  // Shifts the content to make room: a length of 300 becomes 82 01 2C.
  out_.insert(out_.begin() + start, size, 0);
  for (; size-- > 0; length >>= 8) out_[start + size] = static_cast<uint8_t>(length);
}

}  // namespace marrowgate::snmp
