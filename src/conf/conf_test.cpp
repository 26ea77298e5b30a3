/*
 * Checks validation rules, reading from environment variables, loading and display. A small struct
 * with four settings serves all tests but the first, which builds its own rows. Its table ties
 * each path to a member, a default written as text, and the rules for it, and the expected
 * messages and output follow from that table.
 */
#include <gtest/gtest.h>

#include "conf/display.h"
#include "conf/envconf.h"
#include "conf/loader.h"
#include "conf/rules.h"
#include "testkit/results.h"

namespace marrowgate::conf {
namespace {

using testkit::ErrorOf;
using testkit::Must;

struct Example {
  Example NewDefaultConf() const { return Defaults<Example>(); }
  conf::Sections Sections() { return {{"", Rows()}}; }
  Settings Rows() {
    return {
        {"log.level", CONF_MEMBER(Level), "info", "required,oneof=info warn", kShown},
        {"log.size", CONF_MEMBER(Size), "1", "min=1", kShown},
        {"db.wait", CONF_MEMBER(Wait), "90s", "", kShown},
        {"db.log", CONF_MEMBER(Secret), "hush", "", kShown},
    };
  }

  std::string Level;
  int Size = 0;
  base::Duration Wait{};
  std::string Secret;
};

TEST(Rules, PassAndFail) {
  // Each case is a rule, a value and whether it passes. The accented letter is two bytes but one
  // character, so `min` counts characters. `On` is true and `Off` false, so a condition on "Off
  // true" does not hold: the missing "/none" passes, and so does an empty value that needs both.
  const std::tuple<std::string_view, std::string, bool> cases[] = {
      {"multi_port", "0,65535", true},
      {"multi_port", "65536", false},
      {"multi_port", "", true},
      {"valid_record_types", "flow, log", true},
      {"valid_record_types", "", false},
      {"valid_firehose_format", "${a-b} ${c}", true},
      {"valid_firehose_format", "${a} ", false},
      {"valid_firehose_format", "${A}", false},
      {"oneof=a ''", "", true},
      {"omitempty,ip", "", true},
      {"omitempty,ip", "1.2.3", false},
      {"min=2", "\u00e9", false},
      {"file_if_set", "/", false},
      {"dir_if_set", "/", true},
      {"required_if=On true Off true", "", true},
      {"required_with=Off On", "", false},
      {"dir_required_if=On true", "", false},
      {"file_required_if=Off true", "/none", true},
  };
  // Copied out of the table because the row takes a pointer to a text it may change.
  for (auto [rules, text, passes] : cases) {
    bool on = true;
    bool off = false;
    const Settings rows = {
        {"x", {"X", &text}, "", rules}, {"on", {"On", &on}}, {"off", {"Off", &off}}};
    EXPECT_EQ(!FirstViolation(rows[0], rows), passes) << rules << " on " << text;
  }
}

TEST(Envconf, ReportsEveryFailureOfEveryNamespace) {
  const auto read = [](base::Environment environment) {
    return envconf::InterpretWithOptions(Defaults<Example>(),
                                         {"JZ", std::move(environment), {"SKIP"}});
  };
  // Only the first two count. The others lack the prefix, go on after a setting's name, or name
  // the skipped namespace.
  const auto confs = Must(read({{"JZ_A_LOG_LEVEL", "warn"},
                                {"JZ_LOG_SIZE", "010"},
                                {"LOG_LEVEL", "x"},
                                {"JZ_LOG_LEVEL_X", "x"},
                                {"JZ_SKIP_LOG_LEVEL", "x"}}));
  EXPECT_EQ(confs.size(), 2U);
  // The leading zero makes "010" octal.
  EXPECT_EQ(confs.at("").Size, 8);
  // Namespace A does not inherit the 8; it starts from the defaults.
  EXPECT_EQ(confs.at("A").Size, 1);
  EXPECT_EQ(confs.at("A").Level, "warn");
  // An empty variable counts as set, and an empty text is no int.
  EXPECT_EQ(ErrorOf(read({{"JZ_LOG_SIZE", ""}})),
            "invalid value -  config field: Size, env var: JZ_LOG_SIZE, valid value type: int");
  // Both namespaces fail, and one message carries both.
  EXPECT_EQ(ErrorOf(read({{"JZ_LOG_LEVEL", ""}, {"JZ_A_LOG_SIZE", "0"}})),
            "ENV: 'JZ_LOG_LEVEL' Value: '' Error: failed 'required' validation; ENV: "
            "'JZ_A_LOG_SIZE' Value: '0' Error: failed 'min' validation");
}

TEST(Loader, ABareDurationIsNanosecondsAndABlankMakesAList) {
  const auto load = [](std::string text) {
    return New(Example(), {.EnvPrefix = "X_", .Environment = {{"X_DB_WAIT", text}}});
  };
  // No unit is needed here, unlike in `base::ParseDuration`, which refuses "30".
  EXPECT_EQ(Must(load("30")).Wait, base::Duration(30));
  EXPECT_EQ(ErrorOf(load("soon")),
            "error decoding X_DB_WAIT: error parsing duration 'soon': invalid duration \"soon\"");
  EXPECT_EQ(ErrorOf(load("1s 2s")),
            "error decoding X_DB_WAIT: expected one duration, found a list");
}

TEST(Display, TheStartOfALongerPathDoesNotUnmaskASecret) {
  // Excluding "db" drops neither `db.log` nor `db.wait`, since a path must match in full;
  // `log.size` goes by its field name, in any case. The output is sorted by name, so the secret
  // comes before the duration although its row is last.
  EXPECT_EQ(ToString(Defaults<Example>().Sections(), {.ExcludeFieldName = {"SIZE"},
                                                      .ExcludePaths = {"log.level", "db"},
                                                      .RedactPaths = {"db.log"},
                                                      .Prefix = "x_"}),
            "X_DB_LOG: [REDACTED]\nX_DB_WAIT: 1m30s\n");
}

}  // namespace
}  // namespace marrowgate::conf
