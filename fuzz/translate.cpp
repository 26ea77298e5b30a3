// Links: translate
// Any code with any value: an input is the code (2 bytes), the kind of value and its direction,
// options, the value.
#include "translate/translate.h"

#include <cstdlib>
#include <vector>

#include "base/sequential_reader.h"
#include "jzdata/json_encoder.h"

namespace marrowgate {
namespace {

using jzdata::Value;

// Each item takes eight bytes, so 24 bytes give three numbers and no bytes give an empty list.
Value Numbers(base::ByteView bytes) {
  std::vector<Value> items;
  for (base::SequentialReader reader(bytes); reader.Unread() > 0;) {
    items.emplace_back(base::BigBytesToUint64(reader.Next(8)));
  }
  return Value::UintList(std::move(items));
}

// The same bytes are read according to the kind: ff fe is 65534 for kind 2 but -2 for kind 3.
// Lengths that a number cannot have give 0 instead of failing, so any input makes a value.
Value MakeValue(uint8_t kind, base::ByteView bytes) {
  const int64_t number = base::BigBytesToInt64(bytes);
  switch (kind) {
    case 0: return Value::FromBytes(bytes);
    case 1: return base::AsText(bytes);
    case 2: return base::BigBytesToUint64(bytes);
    case 3: return number;
    case 4: return base::BigBytesToFloat32(bytes);
    case 5: return base::BigBytesToFloat64(bytes);
    case 6: return base::IPAddress::FromBytes(bytes).value_or(base::IPAddress());
    case 7: return Numbers(bytes);
    case 8: return Value::IntList({number});
    case 9: return Value::TextList({base::AsText(bytes)});
    case 10: return base::Time(base::Duration(number));
    case 11: return jzdata::FlowDirection{number};
    case 12: return jzdata::FlowState{number};
    case 13: return jzdata::FlowEncryption{number};
    case 14: return number != 0;
    // Translate passes 0 to 15, so only 15 arrives here and gives an empty value.
    default: return {};
  }
}

// Bit 0 sets both durations, bit 1 the number, bit 2 the flag, and the rest modulo 3 the
// enumerator. For example, 13 gives 1, 100, true and enumerator 1.
jzdata::TranslateOptions MakeOptions(uint8_t bits) {
  const base::Duration precision(bits & 1 ? 1 : 1'000'000'000);
  return {precision, precision, bits & 2 ? 1 : 100, (bits & 4) != 0,
          static_cast<jzdata::TranslateKeepID>((bits >> 3) % 3)};
}

void Translate(base::SequentialReader input) {
  const uint32_t code = input.NextBigUint16() % 1152;  // some are past the table's end
  const uint8_t kind = input.NextBigUint8();
  // Must be read before the value, which takes all the remaining input.
  const jzdata::TranslateOptions options = MakeOptions(input.NextBigUint8());
  // Bit 4 is the direction and the low four bits are the kind: 0x17 is a reversed list of numbers.
  const bool rev = kind & 0x10;
  jzdata::RawIE ie{"x"_field, MakeValue(kind % 16, input.Rest()), rev, code};
  jzdata::Record record;
  translate::TranslateElement(ie, record, options);
  base::Buffer json;
  // Both sets of fields are encoded whatever the direction, and each must succeed even when the
  // code is unknown.
  if (!jzdata::JsonEncoder().AppendFlat(json, record.Fields)) std::abort();
  if (!jzdata::JsonEncoder().AppendFlat(json, record.RevFields)) std::abort();
}

}  // namespace
}  // namespace marrowgate

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::Translate(marrowgate::base::SequentialReader({data, size}));
  return 0;
}
