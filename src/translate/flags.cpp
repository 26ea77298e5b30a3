/*
 * Tests a flag word against a table of masks and patterns and writes its number and its names.
 */
#include "translate/flags.h"

#include <bit>
#include <vector>

namespace marrowgate::translate {

Value Tags(std::span<const Flag> flags, uint64_t word) {
  std::vector<Value> tags;
  tags.reserve(std::popcount(word));
  for (const auto& [mask, pattern, name] : flags) {
    // With mask 6 and pattern 4, word 5 matches, as 5 & 6 is 4, and word 6 does not. Pattern 0 is
    // kAny, so no entry can name all bits clear.
    const uint64_t bits = word & mask;
    if (pattern == Flag::kAny ? bits != 0 : bits == pattern) tags.push_back(Value::Static(name));
  }
  return Value::TextList(std::move(tags));
}

void AssignFlags(Element& e, std::span<const Flag> flags, ForZero forZero, KeepLevel level) {
  const auto word = e.Raw().AsUint();
  if (!word) return;
  if (*word != 0 || forZero != ForZero::Nothing) e.SetKey("bits", *word, level);
  if (*word != 0 || forZero == ForZero::Both) e.Set("tags", Tags(flags, *word));
}

}  // namespace marrowgate::translate
