// Links: definitionstore
// An input is a saved definition store, which a crash may have cut short. What is read, written
// again under a fresh salt, reads back the same, its secrets concealed once more.
#include <cstdlib>

#include "base/bytes.h"
#include "inputs/snmpinput/definitionstore/state_file.h"

namespace marrowgate::definitionstore {
namespace {

bool SameObjects(const ObjectStore& read, const ObjectStore& reread) {
  return std::ranges::equal(read, reread, [](const auto& one, const auto& other) {
    return one.first == other.first && *one.second == *other.second;
  });
}

void Check(std::string_view text) {
  const Result<DecodedState> read = DecodeState(text);
  if (!read) return;
  const Result<std::string> written = EncodeState(read->Definitions);
  if (!written) std::abort();
  const Result<DecodedState> reread = DecodeState(*written);
  if (!reread || reread->Definitions.size() != read->Definitions.size()) std::abort();
  for (const auto& [id, definition] : read->Definitions) {
    const auto again = reread->Definitions.find(id);
    if (again == reread->Definitions.end() || again->second->DeviceName != definition->DeviceName ||
        again->second->Device != reread->Salt.Conceal(definition->Device) ||
        !SameObjects(*definition->ObjectStore, *again->second->ObjectStore)) {
      std::abort();
    }
  }
}

}  // namespace
}  // namespace marrowgate::definitionstore

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::definitionstore::Check(marrowgate::base::AsText({data, size}));
  return 0;
}
