/*
 * Builds one table of rules from the options, keyed by lowercased field name or path, and collects
 * the values by key path in a sorted map. A single pass over that map then prints, masks or drops
 * each line.
 */
#include "conf/display.h"

#include <map>

#include "base/text.h"

namespace marrowgate::conf {

std::string ToString(const Sections& sections, const DisplayOpts& opts) {
  enum class DisplayOperation { Redact, Exclude };
  std::map<std::string, DisplayOperation> operations;
  const auto add = [&](const std::vector<std::string>& entries, DisplayOperation operation) {
    for (const std::string& entry : entries) operations[base::ToLower(entry)] = operation;
  };
  // Later calls overwrite earlier ones for the same entry, so this order decides which rule wins.
  add(opts.ExcludePaths, DisplayOperation::Exclude);
  add(opts.RedactPaths, DisplayOperation::Redact);
  add(opts.ExcludeFieldName, DisplayOperation::Exclude);
  add(opts.RedactFieldName, DisplayOperation::Redact);

  std::map<std::string, std::string> values;
  for (const Section& section : sections) {
    for (const Setting& row : section.Rows) values[section.KeyPath(row)] = row.Text();
  }

  std::string text;
  for (const auto& [path, value] : values) {
    // For "output.kafka.topic" this looks up "topic". Without a dot, rfind gives npos, and npos +
    // 1 wraps to 0, so the whole path serves as the name.
    auto rule = operations.find(base::ToLower(path.substr(path.rfind('.') + 1)));
    if (rule == operations.end()) rule = operations.find(base::ToLower(path));
    const bool shown = rule == operations.end();
    if (!shown && rule->second == DisplayOperation::Exclude) continue;
    text +=
        fmt::format("{}: {}\n", EnvironmentForm(opts.Prefix + path), shown ? value : "[REDACTED]");
  }
  return text;
}

}  // namespace marrowgate::conf
