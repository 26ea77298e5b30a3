/*
 * Finds a syntax's translator code by binary search over a constant table. The rows must be sorted
 * by name, or the search could miss some, so the order is asserted at compile time.
 */
#include "snmp/def/syntax.h"

#include <algorithm>

namespace marrowgate::def {
namespace {

constexpr Syntax kSyntaxes[] = {
#include "syntax_rows.inc"
};
static_assert(std::ranges::is_sorted(kSyntaxes, {}, &Syntax::Name));

}  // namespace

std::span<const Syntax> TranslateOptions() { return kSyntaxes; }

std::optional<uint32_t> LookupSyntax(std::string_view name) {
  const Syntax* found = std::ranges::lower_bound(kSyntaxes, name, {}, &Syntax::Name);
  // lower_bound gives the first name that is not less than the one sought, which may be a
  // different one or the end.
  if (found == std::end(kSyntaxes) || found->Name != name) return std::nullopt;
  return found->Code;
}

}  // namespace marrowgate::def
