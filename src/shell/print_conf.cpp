/*
 * Logs the configuration, one environment-style line for each setting shown, under a logger named
 * after the namespace. PrintableLines flattens one copy of the configuration into lines. PrintConf
 * logs the default copy first, then merges the copies that belong to one namespace and logs each
 * merged block.
 */
#include "shell/print_conf.h"

#include <algorithm>

#include "base/text.h"

namespace marrowgate::shell {
namespace {

struct Line {
  std::string Name;
  std::string Text;
};

std::vector<Line> PrintableLines(UniversalConf& conf) {
  std::vector<Line> lines;
  for (const conf::Section& section : conf.Sections()) {
    for (const conf::Setting& row : section.Rows) {
      if (!row.Print.Shown || row.Print.ExcludedApps.Has(conf.App)) continue;
      const std::string text = row.Text();
      // A masked value becomes one asterisk for each code point, so an empty one stays empty and
      // can be told from one that is set.
      lines.push_back({conf::EnvironmentForm(section.KeyPath(row)),
                       row.Print.Masked ? std::string(base::CountCodePoints(text), '*') : text});
    }
  }
  return lines;
}

void LogBlock(const logger::Logger& log, std::string_view word, const std::vector<Line>& lines) {
  const logger::Logger block = log.Named(fmt::format("config[{}]", word));
  for (const auto& [name, text] : lines)
    block.Info(fmt::format("{}_{}={}", kEnvPrefix, name, text));
}

}  // namespace

void PrintConf(const logger::Logger& log, NamespacedConf confs) {
  LogBlock(log, conf::kDefaultNamespace, PrintableLines(confs.Default));

  // A word may have a copy for each of several components, and each is right only about its own.
  std::map<std::string, std::vector<Line>> blocks;
  for (auto& [owner, copy] : confs.Namespaces) {
    const std::vector<Line> lines = PrintableLines(copy);
    std::vector<Line>& block = blocks.try_emplace(owner.Namespace, lines).first->second;
    // Lines are matched by index, which needs PrintableLines to give the same settings in the same
    // order for each copy. If the OUTPUT_KAFKA copy of a namespace came first, its OUTPUT_SPLUNK
    // copy then replaces just the lines that start with OUTPUT_SPLUNK.
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].Name.starts_with(owner.Component)) block[i] = lines[i];
    }
  }

  const auto components = NamespacedComponents();
  for (auto& [word, block] : blocks) {
    // Lines are dropped only after the merge, because an earlier removal would shift the indices.
    std::erase_if(block, [&](const Line& line) {
      return std::ranges::none_of(components,
                                  [&](auto& c) { return line.Name.starts_with(c.first); });
    });
    LogBlock(log, word, block);
  }
}

}  // namespace marrowgate::shell
