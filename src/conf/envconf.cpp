/*
 * Finds, fills and checks settings from environment variables, one namespace at a time.
 * DiscoverNamespaces has to run first: its words tell Fill which variable names to look up, and
 * its sets of keys tell Validate how to word a failure. Fill and Validate append to the caller's
 * error list and carry on.
 */
#include "conf/envconf.h"

#include "conf/rules.h"

namespace marrowgate::conf::envconf {
namespace {

// An empty part adds no underscore, so prefix "JZ" with the global word gives "JZ_" and the key,
// not "JZ__".
std::string makeEnvVarKey(std::string_view prefix, std::string_view word, const Setting& row) {
  std::string name;
  for (const std::string_view part : {prefix, word}) {
    if (!part.empty()) name += fmt::format("{}_", part);
  }
  return name + EnvironmentForm(row.Key);
}

}  // namespace

ConfByNamespace<std::set<std::string_view>> DiscoverNamespaces(const Settings& rows,
                                                               const Options& options) {
  ConfByNamespace<std::set<std::string_view>> namespaces;
  // This creates the global entry even if no variable matches. The reference stays valid because a
  // std::map does not move its elements when others are added.
  auto& global = namespaces[""];
  const std::string lead = options.Prefix + "_";
  for (const Setting& row : rows) {
    const std::string suffix = EnvironmentForm(row.Key);
    for (const auto& [name, value] : options.Environment) {
      const std::string rest = name.substr(name.starts_with(lead) ? lead.size() : 0);
      if (!rest.ends_with(suffix)) continue;
      // With the suffix "PORT", "SITEA_PORT" gives the word "SITEA", and "PORT" alone gives the
      // empty global word.
      const std::string word =
          rest.ends_with("_" + suffix) ? rest.substr(0, rest.size() - suffix.size() - 1) : "";
      if (options.IgnoredNamespaces.contains(word)) continue;
      namespaces[word].insert(row.Key);
      global.insert(row.Key);
    }
  }
  return namespaces;
}

void Fill(const Settings& rows, const Options& options, std::string_view word,
          std::vector<Error>& errors) {
  for (const Setting& row : rows) {
    const auto variable = options.Environment.find(makeEnvVarKey(options.Prefix, word, row));
    // A missing variable leaves the default in place; only a value that Assign refuses is an
    // error.
    if (variable == options.Environment.end() || row.Assign(variable->second)) continue;
    errors.emplace_back(
        fmt::format("invalid value -  config field: {}, env var: {}, valid value type: {}",
                    row.Member.Name, variable->first, row.Kind()));
  }
}

void Validate(const Settings& rows, const Options& options, std::string_view word,
              const std::set<std::string_view>& named, std::vector<Error>& errors) {
  for (const Setting& row : rows) {
    const auto rule = FirstViolation(row, rows);
    if (!rule) continue;
    // A key that some variable hinted at is reported with that variable's name and the current
    // text, any other as not set.
    errors.emplace_back(
        named.contains(row.Key)
            ? fmt::format("ENV: '{}' Value: '{}' Error: failed '{}' validation",
                          makeEnvVarKey(options.Prefix, word, row), row.Text(), rule->Name)
            : fmt::format("environment variable not set for \"Conf.{}\". failed '{}' validation",
                          row.Member.Name, rule->Name));
  }
}

}  // namespace marrowgate::conf::envconf
