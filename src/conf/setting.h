#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/app.h"
#include "base/clock.h"
#include "base/error.h"

/// A setting is one row beside its component. Loading, the environment name, validation, masking
/// and docs/settings.md all derive from it:
///
///   conf::Settings Conf::Rows() {
///     return {
///         {"enable", CONF_MEMBER(Enable), "false", "", conf::kShown},
///         {"token", CONF_MEMBER(Token), "", "required_if=Enable true", conf::kMasked},
///     };
///   }
namespace marrowgate::conf {

/// A set of programs.
struct Apps {
  constexpr Apps() = default;
  constexpr Apps(base::AppName app) : Bits(1U << static_cast<int>(app)) {}

  constexpr Apps operator|(Apps other) const {
    other.Bits |= Bits;
    return other;
  }
  constexpr bool Has(base::AppName app) const { return (Bits & Apps(app).Bits) != 0; }

  unsigned Bits = 0;
};

inline constexpr Apps kTalvenor = base::AppName::Talvenor;
inline constexpr Apps kMiravest = base::AppName::Miravest;
inline constexpr Apps kKestralePelmora = base::AppName::KestralePelmora;
inline constexpr Apps kKestralePartner = kKestralePelmora | base::AppName::KestraleDovrin;
inline constexpr Apps kKestraleAll = kKestralePartner | base::AppName::Kestrale;

/// How a setting appears when the configuration is logged at start.
struct Print {
  /// `kShown.Except(kMiravest | kKestraleAll)`
  constexpr Print Except(Apps apps) const { return {Shown, Masked, apps}; }

  bool Shown;
  bool Masked;
  Apps ExcludedApps;
};

inline constexpr Print kHidden = {false, false};
inline constexpr Print kShown = {true, false};
inline constexpr Print kMasked = {true, true};

/// The variable that holds a setting, and the name by which rules refer to it.
struct Member {
  std::string_view Name;
  std::variant<bool*, int*, int64_t*, uint8_t*, uint16_t*, uint32_t*, uint64_t*, double*,
               std::string*, base::Duration*>
      Target;
};

#define CONF_MEMBER(member) \
  ::marrowgate::conf::Member { #member, &(member) }

struct Setting {
  /// Converts a text to the member's type. A duration is a count of nanoseconds, or has units.
  Result<> Assign(std::string_view text) const;

  /// Makes it zero, false or empty.
  void Clear() const;
  bool IsZero() const;

  /// The value as text, and the name of its type.
  std::string Text() const;
  std::string_view Kind() const;

  std::string_view Key;  ///< below the section's path
  conf::Member Member;
  std::string_view Default;
  std::string_view Rules;  ///< between commas; see rules.h
  conf::Print Print;
};

/// Rows point into the object that made them, and must not outlive it.
using Settings = std::vector<Setting>;

struct Section {
  /// "output.kafka.enable"
  std::string KeyPath(const Setting& row) const;

  std::string Path;
  Settings Rows;
};

using Sections = std::vector<Section>;

/// A key path in upper case with underscores: "OUTPUT_KAFKA_ENABLE".
std::string EnvironmentForm(std::string_view keyPath);

void ApplyDefaults(std::span<const Setting> rows);

/// A section with every declared default.
template <typename Conf>
Conf Defaults() {
  Conf conf{};
  ApplyDefaults(conf.Rows());
  return conf;
}

}  // namespace marrowgate::conf
