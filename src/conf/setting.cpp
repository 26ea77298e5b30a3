/*
 * Moves values between text and the typed variables that rows point to. The type of a member's
 * pointer picks the parser, the zero value or the formatter, and the methods can be const because
 * a row holds only that pointer. ApplyDefaults clears and then assigns row by row, which is how
 * Defaults fills a new section.
 */
#include "conf/setting.h"

#include <stdexcept>

#include "base/text.h"
#include "base/time_text.h"

namespace marrowgate::conf {
namespace {

template <typename T>
Result<T> Parse(std::string_view text) {
  if constexpr (std::same_as<T, bool>) {
    return base::ParseBool(text);
  } else if constexpr (std::integral<T>) {
    return base::ParseInteger<T>(text);
  } else if constexpr (std::same_as<T, double>) {
    return base::ParseFloat(text);
  } else if constexpr (std::same_as<T, base::Duration>) {
    // Bare digits are tried first, as nanoseconds: "1500" becomes 1500ns, while "5s" is no integer
    // and goes on to the parser for units.
    if (const auto nanos = base::ParseDecimal<int64_t>(text)) return T(*nanos);
    ASSIGN_OR_RETURN(const T duration, base::ParseDuration(text), "error parsing duration '{}'",
                     text);
    return duration;
  } else {
    return T(text);
  }
}

std::string Format(base::Duration duration) { return base::FormatDuration(duration); }
std::string Format(const auto& value) { return fmt::format("{}", value); }

}  // namespace

Result<> Setting::Assign(std::string_view text) const {
  const auto assign = [text]<typename T>(T* target) -> Result<> {
    ASSIGN_OR_RETURN(*target, Parse<T>(text));
    return {};
  };
  return std::visit(assign, Member.Target);
}

void Setting::Clear() const {
  std::visit([]<typename T>(T* target) { *target = T{}; }, Member.Target);
}

bool Setting::IsZero() const {
  return std::visit([]<typename T>(T* target) { return *target == T{}; }, Member.Target);
}

std::string Setting::Text() const {
  return std::visit([](auto* target) { return Format(*target); }, Member.Target);
}

std::string_view Setting::Kind() const {
  // The index picks the name, so these stand in the order of the variant's alternatives. The
  // assertion compares only the counts: a new type needs the same place in both lists.
  constexpr std::string_view kKinds[] = {"bool",   "int",    "int64",   "uint8",  "uint16",
                                         "uint32", "uint64", "float64", "string", "duration"};
  static_assert(std::size(kKinds) == std::variant_size_v<decltype(Member.Target)>);
  return kKinds[Member.Target.index()];
}

std::string Section::KeyPath(const Setting& row) const {
  return Path.empty() ? std::string(row.Key) : fmt::format("{}.{}", Path, row.Key);
}

std::string EnvironmentForm(std::string_view keyPath) {
  return base::ToUpper(base::Replace(keyPath, '.', '_'));
}

void ApplyDefaults(std::span<const Setting> rows) {
  for (const Setting& row : rows) {
    row.Clear();
    // An empty default is not parsed and leaves the cleared value.
    if (!row.Default.empty() && !row.Assign(row.Default)) {
      throw std::logic_error(fmt::format("the default of {} is no {}", row.Key, row.Kind()));
    }
  }
}

}  // namespace marrowgate::conf
