/*
 * Checks a setting against the comma-separated rules it carries. FirstViolation splits each rule
 * into name and parameter, looks the name up in kChecks and runs that check on a Subject, which
 * bundles the row, its siblings, its text and the words of the parameter. A value that fails is an
 * ordinary result, while a rule with an unknown name or member is a mistake in the program and
 * throws.
 */
#include "conf/rules.h"

#include <algorithm>
#include <stdexcept>

#include "base/files.h"
#include "base/ip_address.h"
#include "base/text.h"

namespace marrowgate::conf {
namespace {

struct Subject {
  // Searches by member name, not by key, and only among the rows given to FirstViolation.
  const Setting& Sibling(std::string_view member) const {
    const auto found =
        std::ranges::find(Siblings, member, [](auto& row) { return row.Member.Name; });
    if (found == Siblings.end()) {
      throw std::logic_error(fmt::format("a rule of {} names no member {}", Row.Key, member));
    }
    return *found;
  }

  // The words are pairs of member and expected text, and all pairs must match: "Enable true Mode
  // file" holds if Enable is "true" and Mode is "file". A last member without its text makes `at`
  // throw once it is reached.
  bool ConditionHolds() const {
    for (size_t i = 0; i < Words.size(); i += 2) {
      if (Sibling(Words[i]).Text() != Words.at(i + 1)) return false;
    }
    return true;
  }

  const Setting& Row;
  std::span<const Setting> Siblings;
  std::string Text;
  std::vector<std::string_view> Words;  // of the rule's parameter
};

// A failed lookup counts as no file.
bool IsFile(const std::string& path) {
  return base::FileExists(path).value_or(false) && !base::IsDirectory(path);
}

bool IsAddress(std::string_view text) { return base::IPAddress::Parse(text).has_value(); }

// One named member with a value is enough to make this setting necessary.
bool RequiredWith(const Subject& s) {
  return !s.Row.IsZero() ||
         std::ranges::all_of(s.Words, [&](auto member) { return s.Sibling(member).IsZero(); });
}

// For a string the limit is a count of code points, not bytes: "min=3" refuses "ab" and accepts
// "abc". For other kinds it is the least number. The parameter has to be a number, or value()
// throws.
bool Min(const Subject& s) {
  const double least = base::ParseFloat(s.Words.front()).value();
  if (s.Row.Kind() == "string") return static_cast<double>(base::CountCodePoints(s.Text)) >= least;
  return base::ParseFloat(s.Text).value() >= least;
}

// Blanks separate the words, so the empty text cannot be listed as such and is written as ''.
bool OneOf(const Subject& s) {
  return std::ranges::any_of(s.Words,
                             [&](auto word) { return s.Text == (word == "''" ? "" : word); });
}

bool ValidRecordTypes(const Subject& s) {
  constexpr std::string_view kTypes[] = {"as_path_hop", "flow_option", "flow", "ifa_hop",
                                         "telemetry",   "metric",      "log"};
  return std::ranges::all_of(base::Split(s.Text, ','), [&](std::string_view type) {
    return std::ranges::count(kTypes, base::Trim(type)) > 0;
  });
}

bool MultiPort(const Subject& s) {
  return s.Text.empty() || std::ranges::all_of(base::Split(s.Text, ','), [](auto text) {
           // Text that is no number becomes -1, which the range check refuses: "80,443" passes,
           // "80,x" and "80,70000" do not.
           const int port = base::ParseDecimal<int>(text).value_or(-1);
           return port >= 0 && port <= 65535;
         });
}

// "${version} ${srcaddr}"
bool ValidFirehoseFormat(const Subject& s) {
  // Each turn takes one field and the blank after it. In "${version} ${srcaddr}" the first turn
  // finds the brace at 9 and leaves " ${srcaddr}"; the blank is dropped, and the second turn uses
  // up the text and passes. Empty text or a trailing blank ends the loop and fails.
  for (std::string_view rest = s.Text; rest.starts_with("${"); rest.remove_prefix(1)) {
    const size_t end = rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz,-", 2);
    if (end == rest.npos || rest[end] != '}') return false;
    rest.remove_prefix(end + 1);
    if (rest.empty()) return true;
    if (!base::IsSpace(rest.front())) return false;
  }
  return false;
}

struct Check {
  std::string_view Name;
  bool (*Passes)(const Subject&);
};

// The name omitempty is not in this table because it can end the search, which a check cannot do.
constexpr Check kChecks[] = {
    {"required", [](auto& s) { return !s.Row.IsZero(); }},
    {"required_if", [](auto& s) { return !s.ConditionHolds() || !s.Row.IsZero(); }},
    {"required_with", RequiredWith},
    {"min", Min},
    {"oneof", OneOf},
    {"ip", [](auto& s) { return IsAddress(s.Text); }},
    {"ip_if_set", [](auto& s) { return s.Text.empty() || IsAddress(s.Text); }},
    {"dir_if_set", [](auto& s) { return s.Text.empty() || base::IsDirectory(s.Text); }},
    {"file_if_set", [](auto& s) { return s.Text.empty() || IsFile(s.Text); }},
    {"dir_required_if", [](auto& s) { return !s.ConditionHolds() || base::IsDirectory(s.Text); }},
    {"file_required_if", [](auto& s) { return !s.ConditionHolds() || IsFile(s.Text); }},
    {"not_empty", [](auto& s) { return !s.Text.empty(); }},
    {"multi_port", MultiPort},
    {"valid_record_types", ValidRecordTypes},
    {"valid_firehose_format", ValidFirehoseFormat},
};

}  // namespace

std::optional<Rule> FirstViolation(const Setting& row, std::span<const Setting> siblings) {
  if (row.Rules.empty()) return {};
  for (const std::string_view written : base::Split(row.Rules, ',')) {
    const std::string_view name = written.substr(0, written.find('='));
    // "min=1" gives the name "min" and the parameter "1". "required" has no parameter: its name
    // fills all 8 characters, and without std::min substr would start at 9 and throw.
    const Rule rule{name, written.substr(std::min(name.size() + 1, written.size()))};
    if (name == "omitempty") {
      // An unset setting skips the rules written after omitempty; those before it have already
      // been applied, so the order in the text matters.
      if (row.IsZero()) return {};
      continue;
    }
    const auto check = std::ranges::find(kChecks, name, &Check::Name);
    if (check == std::end(kChecks)) {
      throw std::logic_error(fmt::format("{} has the unknown rule {}", row.Key, name));
    }
    if (!check->Passes({row, siblings, row.Text(), base::Split(rule.Parameter, ' ')})) return rule;
  }
  return {};
}

}  // namespace marrowgate::conf
