// Links: base
// What the reader takes, the writer can write and the reader takes again.
#include "base/yaml.h"

#include <cstdlib>

#include "base/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace marrowgate::base;
  const auto document = ParseYaml(AsText({data, size}));
  if (!document) return 0;
  if (const auto text = EmitYaml(*document); text && !ParseYaml(*text)) std::abort();
  return 0;
}
