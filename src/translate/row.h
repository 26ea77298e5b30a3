#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/ip_address.h"
#include "translate/element.h"

// The vocabulary in which a family lists its translators.
namespace marrowgate::translate {

using Translator = void(Element&);

/// Definitions and element registries store the codes, so a code never changes.
struct Row {
  uint32_t Code;
  Translator* Run;
};

/// A text as a template argument.
template <size_t N>
struct Literal : jzdata::FieldLiteral<N> {
  consteval Literal(const char (&text)[N]) : jzdata::FieldLiteral<N>(text) {}
  constexpr operator std::string_view() const { return {this->Text, N - 1}; }
};

// Translators that read one kind of value. `On<translator>` calls one for that kind alone.

using UintTranslator = void(Element&, uint64_t);
using TextTranslator = void(Element&, std::string_view);
using BytesTranslator = void(Element&, base::ByteView);
using AddressTranslator = void(Element&, const base::IPAddress&);

template <auto kRun>
void On(Element& e) {
  const auto raw = [&] {
    using Type = decltype(kRun);
    if constexpr (std::same_as<Type, UintTranslator*>) return e.Raw().AsUint();
    if constexpr (std::same_as<Type, TextTranslator*>) return e.Raw().AsText();
    if constexpr (std::same_as<Type, BytesTranslator*>) return e.Raw().AsBytes();
    if constexpr (std::same_as<Type, AddressTranslator*>) return e.Raw().AsAddress();
  }();
  if (raw) kRun(e, *raw);
}

/// Passes on signed and unsigned integers only, and of those all but `kSkipped`.
template <Translator* kRun, uint64_t... kSkipped>
void Skipping(Element& e) {
  const auto bits = e.Bits();
  if (bits && ((*bits != kSkipped) && ...)) kRun(e);
}

/// The raw value as it is, of any kind.
template <Literal kSuffix = "", KeepLevel kLevel = KeepLevel::Always>
void Copy(Element& e) {
  if (e.Keeps(kLevel)) e.Set(kSuffix, e.Raw());
}

// One copy for each pair of suffixes, in which finding the two fields needs no call.
template <Literal kKey, Literal kName>
[[gnu::flatten, gnu::noinline]] void AssignEnum(Element& e, EnumLookup lookup, KeepLevel level) {
  e.Record.AssignEnumKeyValueFromIE(lookup, kKey, kName, e.IE, level, e.Options.KeepIDs);
}

/// The raw value as an identifier, and the name of an integer.
template <EnumLookup kLookup, KeepLevel kLevel = KeepLevel::OnlyAll, Literal kKey = "id",
          Literal kName = "name">
void Enum(Element& e) {
  AssignEnum<kKey, kName>(e, kLookup, kLevel);
}

}  // namespace marrowgate::translate
