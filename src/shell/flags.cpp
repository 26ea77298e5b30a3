/*
 * Parses the command line and loads the configuration file that it names into the environment.
 * HandleFlags parses, then validates, then exports, so a rejected command line leaves the
 * environment untouched. Parse fills a Flags through the table from DefineFlags, whose rows point
 * at its members, and ParseOne consumes the arguments from the front. The function that reverses
 * the export travels in Flags::Undo, for the caller to run.
 */
#include "shell/flags.h"

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "base/process.h"
#include "base/safepath.h"
#include "base/text.h"
#include "base/yaml.h"
#include "conf/encrypt/encrypt.h"
#include "conf/setting.h"
#include "shell/support/bundler.h"

namespace marrowgate::shell {
namespace {

struct Option {
  std::string_view Long;
  std::string_view Short;
  conf::Member Member;
  std::string_view Help;
};

// Each row points into `flags`, so the table is valid only while that object stays alive in its
// place.
std::vector<Option> DefineFlags(Flags& flags) {
  SupportBundlerFlags& support = flags.SupportFlags;
  return {
      {"config", "c", CONF_MEMBER(flags.YAMLConfPath), "yaml config path"},
      {"version", "v", CONF_MEMBER(flags.VersionMode), "displays version"},
      {"support-bundle", "s", CONF_MEMBER(support.SupportEnable), "enable support bundle"},
      {"support-bundle-output", "so", CONF_MEMBER(support.OutputPath),
       "support bundle output path"},
      {"support-bundle-config-dir", "sc", CONF_MEMBER(support.ConfigDirPath),
       "support bundle config directory path"},
      {"support-bundle-logs-dir", "sl", CONF_MEMBER(support.LogsDirPath),
       "support bundle logs directory path"},
      {"support-bundle-metrics-times", "st", CONF_MEMBER(support.MetricsTimes),
       "support bundle metrics times"},
      {"support-bundle-metrics-interval", "si", CONF_MEMBER(support.MetricsInterval),
       "support bundle metrics interval"},
      {"support-bundle-integration-artifacts", "sia", CONF_MEMBER(support.IntegrationArtifacts),
       "support bundle integration artifacts"},
      {"support-bundle-misc-artifacts", "sma", CONF_MEMBER(support.MiscArtifactPaths),
       "support bundle miscellaneous artifacts"},
  };
}

// Doubles as a marker: PrintUsage compares the whole message, so it has to get the error before
// any context is added to it. A request for help is still a failure to the caller.
constexpr std::string_view kHelpRequested = "flag: help requested";

// What went wrong, unless help was asked for, and then every option.
void PrintUsage(base::AppName app, std::span<const Option> options, const Error& error) {
  if (error.Message() != kHelpRequested) fmt::print(stderr, "{}\n", error);
  fmt::print(stderr, "Usage of {}:\n", String(app));
  for (const Option& option : options) {
    fmt::print(stderr, "  -{}, --{}\n        {}\n", option.Short, option.Long, option.Help);
  }
}

// Takes one option, with its value, off the front of the arguments.
Result<> ParseOne(std::span<const Option> options, std::span<const std::string_view>& arguments) {
  // Reading [1] needs an argument of at least two characters, which isOption in Parse ensures. One
  // dash and two mean the same: -so=a.zip and --so=a.zip both give the name so and the value
  // a.zip.
  const std::string_view written = arguments.front().substr(arguments.front()[1] == '-' ? 2 : 1);
  const std::string_view name = written.substr(0, written.find('='));
  arguments = arguments.subspan(1);
  if (name == "h" || name == "help") return Fail("{}", kHelpRequested);
  const auto option = std::ranges::find_if(
      options, [&](const Option& o) { return name == o.Long || name == o.Short; });
  if (option == options.end()) return Fail("flag provided but not defined: -{}", name);

  // A bool option does not take the next argument, so a value for it has to be attached, as in
  // -v=false. Other options take whatever follows, even with a dash: -c -v makes -v the path.
  std::string_view value = "true";
  if (name.size() < written.size()) {
    value = written.substr(name.size() + 1);
  } else if (!std::holds_alternative<bool*>(option->Member.Target)) {
    if (arguments.empty()) return Fail("flag needs an argument: -{}", name);
    value = arguments.front();
    arguments = arguments.subspan(1);
  }
  RETURN_IF_ERROR(conf::Setting{.Member = option->Member}.Assign(value),
                  "invalid value {} for flag -{}", base::Quote(value), name);
  return {};
}

Result<Flags> Parse(base::AppName app, std::span<const std::string_view> arguments) {
  Flags flags;
  const std::vector<Option> options = DefineFlags(flags);
  const auto isOption = [](std::string_view a) { return a.size() > 1 && a[0] == '-' && a != "--"; };
  // Parsing ends at the first argument that is no option, such as -- or a lone -, and the rest is
  // ignored without an error.
  while (!arguments.empty() && isOption(arguments.front())) {
    if (const Result<> parsed = ParseOne(options, arguments); !parsed) {
      PrintUsage(app, options, parsed.error());
      return Fail(parsed.error());
    }
  }
  return flags;
}

// The environment wins over the file, unless its variable is empty.
Result<conf::UndoExport> ExportPlainFile(const std::string& path) {
  const auto text = base::safepath::ReadFile(path);
  if (!text) return Fail("error while reading file '{}' - {}", path, text.error());
  // The export runs only if parsing succeeds, and a failure of either is reported as the same yaml
  // error.
  const auto exported = base::ParseYaml(*text).and_then([](const base::Yaml& document) {
    return conf::ExportToEnvironment(document, conf::EmptyVariable::Replace);
  });
  if (!exported) return Fail("error while unmarshalling yaml file - {}", exported.error());
  return exported;
}

Result<conf::UndoExport> LoadYamlConf(const std::string& path) {
  ASSIGN_OR_RETURN(const conf::UndoExport undo, ExportPlainFile(path),
                   "failed to load yaml config '{}': error while loading yaml config", path);
  // Captures the function by value, as the local `undo` ends with this call.
  return [undo] {
    base::PrintPlainLine("unsetting yaml config");
    undo();
  };
}

}  // namespace

Result<> SupportBundlerFlags::Validate() const {
  // Strings that are set and numbers above 0 count as given, so -st 0 without -s passes. The
  // strings are joined only to test them for emptiness together.
  const bool anyOption =
      MetricsTimes > 0 || MetricsInterval > 0 ||
      !(OutputPath + LogsDirPath + ConfigDirPath + IntegrationArtifacts + MiscArtifactPaths)
           .empty();
  if (!SupportEnable && anyOption) {
    return Fail(
        "--support-bundle-output (-so), --support-bundle-logs-dir (-sl), "
        "--support-bundle-config-dir (-sc), --support-bundle-metrics-times (-st), "
        "--support-bundle-metrics-interval (-si), --support-bundle-integration-artifacts (-sia) "
        "and --support-bundle-misc-artifacts (-sma) are only valid when --support-bundle (-s) is "
        "enabled");
  }
  // An omitted list is valid and must not reach the check of names.
  if (IntegrationArtifacts.empty()) return {};
  for (const std::string_view name : base::Split(IntegrationArtifacts, ',')) {
    if (!support::IsIntegration(name)) {
      return Fail("error validating integrations:  {} integration is not valid", name);
    }
  }
  return {};
}

Result<Flags> HandleFlags(base::AppName app, std::span<const std::string_view> arguments) {
  ASSIGN_OR_RETURN(Flags flags, Parse(app, arguments), "error parsing flags");
  RETURN_IF_ERROR(flags.SupportFlags.Validate(), "error validating flags");
  if (!flags.VersionMode && !flags.YAMLConfPath.empty()) {
    // Success with an empty Undo means that the encrypted loader exported nothing, and the plain
    // one is tried. An error ends the call here, without that second try.
    ASSIGN_OR_RETURN(flags.Undo, encrypt::TryEncryptedConfig(app, flags.YAMLConfPath));
    if (!flags.Undo) {
      ASSIGN_OR_RETURN(flags.Undo, LoadYamlConf(flags.YAMLConfPath), "error loading yaml conf");
    }
  }
  return flags;
}

}  // namespace marrowgate::shell
