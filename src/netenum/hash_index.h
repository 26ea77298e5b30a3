// What the generated lookups are made of. A table is columns of numbers or texts and an index
// over its key columns, by hash or by code. None holds a pointer, so the loader has nothing to
// relocate, and a page of a table that is never asked for is never read from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowgate::netenum {

// The text of `row` in a column that is stored as one pool and the offset of each text in it.
constexpr std::string_view TextAt(const char* pool, const uint32_t* offsets, uint32_t row) {
  return {pool + offsets[row], offsets[row + 1] - offsets[row]};
}

// Adds one key column to a hash. generate.py lays the slots out with the same function.
constexpr uint64_t Mix(uint64_t hash, uint64_t code) { return (hash ^ code) * 0x9E3779B97F4A7C15; }

constexpr uint64_t Mix(uint64_t hash, std::string_view text) {
  for (const unsigned char byte : text) hash = Mix(hash, byte);
  return hash;
}

// Probes linearly for the row that `matches`. A slot holds its row plus one; at least a third of
// the slots hold 0, which ends a search.
template <size_t kSlots>
constexpr std::optional<uint32_t> FindRow(const uint32_t (&slots)[kSlots], uint64_t hash,
                                          auto matches) {
  for (size_t at = (hash >> 32) * kSlots >> 32; slots[at] != 0; at = (at + 1) % kSlots) {
    if (matches(slots[at] - 1)) return slots[at] - 1;
  }
  return std::nullopt;
}

// The row of `code` in a table whose codes are all below its slot count, and so are their own
// slots.
template <size_t kSlots>
constexpr std::optional<uint32_t> DirectRow(const uint32_t (&slots)[kSlots], uint64_t code) {
  if (code >= kSlots || slots[code] == 0) return std::nullopt;
  return slots[code] - 1;
}

}  // namespace marrowgate::netenum
