// Links: snmpprocessor
// Any instance index read by any list of index definitions. An input is the number of definitions,
// their types, and then the arcs: a byte below 0x80 is an arc, any other begins one of 8 bytes.
#include <cstdlib>
#include <vector>

#include "base/sequential_reader.h"
#include "jzdata/json_encoder.h"
#include "processors/snmpprocessor/index_reader.h"

namespace marrowgate {
namespace {

using snmpprocessor::IndexType;

void ReadIndex(base::SequentialReader input) {
  constexpr uint8_t kTypes = static_cast<uint8_t>(IndexType::ImplicitObjectIdentifier) + 1;
  std::vector<IndexType> types(input.NextBigUint8() % 5);
  for (IndexType& type : types) type = static_cast<IndexType>(input.NextBigUint8() % kTypes);
  std::vector<int64_t> arcs;
  while (input.Unread() > 0) {
    const uint8_t first = input.NextBigUint8();
    arcs.push_back(first < 0x80 ? first : base::BigBytesToInt64(input.Next(8)));
  }
  snmpprocessor::IndexReader reader(arcs);
  for (const IndexType type : types) {
    base::Buffer json;
    if (!jzdata::AppendJson(json, reader.Next(type))) std::abort();
  }
}

}  // namespace
}  // namespace marrowgate

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::ReadIndex(marrowgate::base::SequentialReader({data, size}));
  return 0;
}
