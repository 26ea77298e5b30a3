// Links: jzdata
// Whatever bytes the names and values of a record hold, what is written reads back as JSON.
#include <cstdlib>

#include "base/json.h"
#include "base/json_text.h"
#include "base/sequential_reader.h"
#include "jzdata/json_encoder.h"

namespace marrowgate {
namespace {

using jzdata::Value;

// A selector byte picks the kind and the bytes after it are the payload. Lists and maps call back
// in here for their children, one level deeper.
Value NextValue(base::SequentialReader& input, int depth) {
  const auto some = [&] { return input.Next(input.NextBigUint8() % 48); };
  // From depth 4 on, only the nine kinds without children can be picked, which ends the recursion
  // whatever the input holds.
  switch (input.NextBigUint8() % (depth < 4 ? 11 : 9)) {
    case 0: return base::AsText(some());
    case 1: return Value::FromBytes(some());
    case 2: return base::BigBytesToUint64(input.Next(8));
    case 3: return base::BigBytesToInt64(input.Next(8));
    case 4: return base::BigBytesToFloat32(input.Next(4));
    case 5: return base::BigBytesToFloat64(input.Next(8));
    case 6: return base::IPAddress::FromBytes(some()).value_or(base::IPAddress());
    case 7: return base::Time(base::Duration(base::BigBytesToInt64(input.Next(8))));
    case 8: return {};
    case 9: return Value::List({NextValue(input, depth + 1), NextValue(input, depth + 1)});
    default: return Value::Map({{std::string(base::AsText(some())), NextValue(input, depth + 1)}});
  }
}

// A failed encoding must leave the buffer empty, a test that works because both callers pass a
// fresh one. A successful one must parse both as written and after indenting.
void Check(const Result<>& written, const base::Buffer& text) {
  if (!written) {
    if (!text.Empty()) std::abort();
    return;
  }
  base::Buffer indented;
  base::AppendIndentedJson(indented, text.View(), " ");
  if (!base::ParseJson(text.View()) || !base::ParseJson(indented.View())) std::abort();
}

void Fuzz(base::ByteView data) {
  jzdata::RecordFields fields;
  const jzdata::FieldName interned[] = {"a"_field, "a.b"_field, "c<\xff"_field};
  for (base::SequentialReader input(data); input.Unread() > 0;) {
    // One byte does three jobs. 133 takes a name of 133 % 16 = 5 bytes, goes to the interned
    // branch as it is not below 128, and there picks entry 133 % 3 = 1, "a.b"; the 5 bytes are
    // consumed but not used.
    const uint8_t choice = input.NextBigUint8();
    const std::string_view name = base::AsText(input.Next(choice % 16));
    Value value = NextValue(input, 0);
    if (choice < 128) {
      fields.SetOwned(name, std::move(value));
    } else {
      fields.Set(interned[choice % 3], std::move(value));
    }
  }
  jzdata::JsonEncoder encoder;
  base::Buffer flat;
  base::Buffer nested;
  // One encoder writes both forms, so state left over from the first can show up in the second.
  Check(encoder.AppendFlat(flat, fields), flat);
  Check(encoder.AppendNested(nested, fields), nested);
}

}  // namespace
}  // namespace marrowgate

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::Fuzz({data, size});
  return 0;
}
