// Prints docs/settings.md.
#include "base/text.h"
#include "logger/setup.h"
#include "shell/api/conf.h"
#include "shell/universal_conf.h"

namespace marrowgate {
namespace {

constexpr base::AppName kApp = base::AppName::Talvenor;

constexpr std::string_view kIntroduction = R"(# Settings

<!-- Written from the setting rows: cmake --build build --target update_settings_page -->

These are the settings of `talvenor`, with its defaults. Set one in the environment, or as a line
`NAME: value` in the file given with `-c`; the environment wins. A name that is no setting is ignored.

An output can run several times. Put a word of your choice after `JZ_`, as in
`JZ_SITEA_OUTPUT_KAFKA_TOPIC`: that copy starts from the defaults and sees only the variables with
its word. An output is enabled either globally or under such words, never both.

*Logged* says how a setting appears in the log at start. The variables of encrypted configuration
are in [encryption.md](encryption.md).
)";

// Empty text stays empty instead of becoming a bare pair of backticks, which leaves a blank table
// cell for a setting without a default or rules.
std::string Code(std::string_view text) { return text.empty() ? "" : fmt::format("`{}`", text); }

void PrintHeading(std::string_view title) {
  fmt::print("\n## {}\n\n| Variable | Type | Default | Rules | Logged |\n|---|---|---|---|---|\n",
             title);
}

// Continues the table that PrintHeading opened, so the cells must keep the order of its five
// columns.
void PrintRows(const conf::Section& section) {
  for (const conf::Setting& row : section.Rows) {
    // Shown by itself is not enough: a row that excludes this application counts as not logged,
    // and Masked then no longer matters.
    const bool logged = row.Print.Shown && !row.Print.ExcludedApps.Has(kApp);
    fmt::print("| `{}_{}` | {} | {} | {} | {} |\n", shell::kEnvPrefix,
               conf::EnvironmentForm(section.KeyPath(row)), row.Kind(), Code(row.Text()),
               Code(row.Rules), !logged ? "no" : (row.Print.Masked ? "masked" : "yes"));
  }
}

void PrintPage() {
  fmt::print("{}", kIntroduction);
  PrintHeading("Logging");
  PrintRows({"", logger::Conf::GetDefault(kApp).Rows()});
  PrintHeading("HTTP API and call home");
  PrintRows({"", conf::Defaults<api::Conf>().Rows()});

  shell::UniversalConf conf = shell::UniversalConf(kApp).NewDefaultConf();
  std::optional<std::string> path;
  for (const conf::Section& section : conf.Sections()) {
    // The exchange stores the new path and yields the previous one, so neighbouring sections with
    // one path share a table. The path starts as nullopt, which differs even from an empty string,
    // so the first section also gets its heading.
    if (std::exchange(path, section.Path) != section.Path) {
      PrintHeading(section.Path.empty() ? "General" : section.Path);
    }
    PrintRows(section);
  }
}

}  // namespace
}  // namespace marrowgate

int main() { marrowgate::PrintPage(); }
