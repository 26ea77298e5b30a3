#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "translate/row.h"

// A flag word becomes two fields: "bits", the number, and "tags", the names of what is set in it.
namespace marrowgate::translate {

/// A name for one pattern of the bits under a mask.
struct Flag {
  static constexpr uint64_t kAny = 0;  ///< every pattern but all clear

  uint64_t Mask;
  uint64_t Pattern;
  std::string_view Name;
};

/// Bit 0 is the least significant.
consteval Flag Bit(int bit, std::string_view name) {
  return {uint64_t{1} << bit, Flag::kAny, name};
}

/// The names that apply, in the order of `flags`. The list may be empty.
Value Tags(std::span<const Flag> flags, uint64_t word);

/// Which of the two fields a word of 0 writes.
enum class ForZero : uint8_t { Nothing, Bits, Both };

void AssignFlags(Element& e, std::span<const Flag> flags, ForZero forZero, KeepLevel level);

template <const auto& kFlags, ForZero kForZero, KeepLevel kLevel = KeepLevel::OnlyAll>
void Flags(Element& e) {
  AssignFlags(e, kFlags, kForZero, kLevel);
}

}  // namespace marrowgate::translate
