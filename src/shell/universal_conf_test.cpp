/*
 * Checks how environment variables and YAML text become one global configuration and a copy for
 * each pair of namespace and component, and how the outcome is printed. Most tests go through
 * Load, which passes literal variables and text to NewUniversalConf, then look at Default, at
 * Namespaces or at the whole error message. The tests of defaults and of rules start from
 * NewDefaultConf instead and need no input.
 */
#include "shell/universal_conf.h"

#include <gmock/gmock.h>

#include "conf/rules.h"
#include "shell/print_conf.h"
#include "testkit/captured_log.h"
#include "testkit/results.h"

namespace marrowgate::shell {
namespace {

using testkit::ErrorOf;
using testkit::Must;

// The YAML is unwrapped before the call, so an error in the returned Result concerns the
// configuration and not the test's own text.
Result<NamespacedConf> Load(base::Environment environment, std::string_view file = "") {
  return NewUniversalConf(base::AppName::Talvenor, Must(base::ParseYaml(file)),
                          std::move(environment));
}

TEST(UniversalConf, ANamespaceSeesTheFileAndItsOwnVariablesOnly) {
  // Three of these variables matter. The last four come close to valid names, by a lower-case
  // namespace, a lost underscore, a component without a setting and a lower-case prefix, and they
  // must neither fail the load nor add a namespace.
  const NamespacedConf confs = Must(Load({{"JZ_SITE_A_OUTPUT_MONITOR_ENABLE", "1"},
                                          {"JZ_OUTPUT_MONITOR_INTERVAL", "0x10"},
                                          {"JZ_METRICS_INTERVAL", ""},
                                          {"JZ_default_OUTPUT_MONITOR_ENABLE", "1"},
                                          {"JZ_SITEBOUTPUT_MONITOR_ENABLE", "1"},
                                          {"JZ_OUTPUT_MONITOR", "1"},
                                          {"jz_output_monitor_enable", "1"}},
                                         "output.monitor: {interval: 7, misspelt: 1}"));
  EXPECT_FALSE(confs.Default.Output.Monitor.Enable);
  // The variable's 0x10 is read as hexadecimal and outranks the file's 7.
  EXPECT_EQ(confs.Default.Output.Monitor.Interval, 16);
  // A variable that is set but empty still counts: it gives 0 in place of the default, 900.
  EXPECT_EQ(confs.Default.MetricsInterval, 0);
  ASSERT_EQ(confs.Namespaces.size(), 1U);
  // The namespace itself contains an underscore, so a name cannot simply be split at its first
  // one.
  const UniversalConf& copy = confs.Namespaces.at({"SITE_A", "OUTPUT_MONITOR"});
  EXPECT_TRUE(copy.Output.Monitor.Enable);
  // The copy keeps the file's 7, because the 16 came from a variable of the global settings.
  EXPECT_EQ(copy.Output.Monitor.Interval, 7);
}

TEST(UniversalConf, AnErrorNamesTheVariableToFix) {
  // The messages are compared whole, since they must give the full variable name, with the
  // namespace where there is one. 70000 is refused in decoding and not by a rule, hence its
  // different wording. The last case enables one output both globally and in a namespace.
  const std::pair<base::Environment, std::string_view> cases[] = {
      {{{"JZ_RECORD_STREAM_MAX_SIZE", "1"}}, "JZ_RECORD_STREAM_MAX_SIZE failed validation: min(2)"},
      {{{"JZ_SITEA_OUTPUT_STDOUT_ALLOWED_RECORD_TYPES", "trace"}},
       "JZ_SITEA_OUTPUT_STDOUT_ALLOWED_RECORD_TYPES failed validation: valid_record_types()"},
      {{{"JZ_OUTPUT_STDOUT_ENABLE", "true"}, {"JZ_OUTPUT_STDOUT_FORMAT", ""}},
       "JZ_OUTPUT_STDOUT_FORMAT failed validation: required_if(Enable true)"},
      {{{"JZ_FLOW_SERVER_UDP_PORT", "1, 2"}},
       "JZ_FLOW_SERVER_UDP_PORT failed validation: multi_port()"},
      {{{"JZ_PROCESSOR_ENRICH_NETIF_SNMP_PORT", "70000"}},
       "error creating namespaced configuration: error decoding "
       "JZ_PROCESSOR_ENRICH_NETIF_SNMP_PORT: parsing \"70000\": value out of range"},
      {{{"JZ_OUTPUT_STDOUT_ENABLE", "true"}, {"JZ_A_OUTPUT_STDOUT_ENABLE", "true"}},
       "both global and namespace configuration settings cannot be used simultaneously: stdout"},
  };
  for (const auto& [environment, error] : cases) EXPECT_EQ(ErrorOf(Load(environment)), error);
}

TEST(UniversalConf, ACopyIsValidatedOnlyInItsOwnSection) {
  // The file's 1 is below the minimum of 2. The global settings escape through their variable, 9,
  // but the copy for A does not see that variable and still holds 1. It loads because its stdout
  // section is the only one checked.
  EXPECT_EQ(ErrorOf(Load({{"JZ_RECORD_STREAM_MAX_SIZE", "9"}, {"JZ_A_OUTPUT_STDOUT_ENABLE", "1"}},
                         "record.stream.max.size: 1")),
            "no error");
}

TEST(UniversalConf, EveryProgramHasItsDefaults) {
  using base::AppName;
  // The program, whether its OpenSearch output starts enabled, and its index template policy.
  const std::tuple<AppName, bool, std::string_view> cases[] = {
      {AppName::Talvenor, false, "marrowgate"},    {AppName::Miravest, false, "marrowgate"},
      {AppName::Kestrale, false, "marrowgate"},    {AppName::KestralePelmora, true, "network"},
      {AppName::KestraleDovrin, false, "network"},
  };
  for (const auto& [app, opensearch, policy] : cases) {
    const UniversalConf conf = UniversalConf(app).NewDefaultConf();
    EXPECT_EQ(conf.Output.Opensearch.Enable, opensearch) << String(app);
    EXPECT_EQ(conf.Output.Opensearch.IndexTemplatePolicy, policy) << String(app);
  }
}

TEST(UniversalConf, ASearchOutputsCopyTakesPrecisionAndObjectsFromTheGlobalSettings) {
  // The two outputs spell the retry setting differently, MAX_RETRIES and RETRY_MAX, but both fill
  // MaxRetries. The other two values are exceptions to the rule that a copy ignores global
  // variables.
  const NamespacedConf confs =
      Must(Load({{"JZ_A_OUTPUT_ELASTICSEARCH_MAX_RETRIES", "7"},
                 {"JZ_A_OUTPUT_OPENSEARCH_RETRY_MAX", "7"},
                 {"JZ_PROCESSOR_TIMESTAMP_PRECISION", "us"},
                 {"JZ_INPUT_SNMP_OBJECT_DEFINITIONS_DIRECTORY_PATH", "/o"}}));
  const search::Conf copies[] = {
      confs.Namespaces.at({"A", "OUTPUT_ELASTICSEARCH"}).Output.Elasticsearch,
      confs.Namespaces.at({"A", "OUTPUT_OPENSEARCH"}).Output.Opensearch};
  for (const search::Conf& copy : copies) {
    EXPECT_EQ(copy.MaxRetries, 7);
    EXPECT_EQ(copy.TimestampPrecision, "us");
    EXPECT_EQ(copy.SnmpInputObjectDefsDirPath, "/o");
  }
}

TEST(UniversalConf, EveryRuleNamesAKnownCheckAndMember) {
  UniversalConf conf = UniversalConf(base::AppName::Talvenor).NewDefaultConf();
  for (const conf::Section& section : conf.Sections()) {
    for (const conf::Setting& row : section.Rows) {
      if (row.Kind() == "bool")
        Must(row.Assign("true"));  // so that every condition is read to its end
    }
    // A second pass, so that all the switches of a section are on before the first rule is
    // evaluated.
    for (const conf::Setting& row : section.Rows) {
      row.Clear();
      // Whether the cleared value breaks its rule is of no interest here; only a throw fails the
      // test.
      EXPECT_NO_THROW(conf::FirstViolation(row, section.Rows));
    }
  }
}

TEST(PrintConf, MasksSecretsAndTakesEachComponentFromItsOwnCopy) {
  const testkit::CapturedLog log;
  PrintConf(log.Logger(), Must(Load({{"JZ_A_OUTPUT_CRIBL_TOKEN", "\u00e9\u00e9"},
                                     {"JZ_A_OUTPUT_STDOUT_ENABLE", "true"},
                                     {"JZ_PROCESSOR_ENRICH_NETIF_SNMP_COMMUNITIES", "abc"}})));
  // The token is two characters in four bytes, so the mask has one star for a character and not
  // for a byte.
  EXPECT_EQ(log.Count("\"JZ_OUTPUT_CRIBL_TOKEN=**\""), 1);
  EXPECT_EQ(log.Count("\"JZ_OUTPUT_STDOUT_ENABLE=true\""), 1);
  // The single false belongs to the global settings. The copy made for cribl has a stdout section
  // too, but printing it would raise this count to 2.
  EXPECT_EQ(log.Count("\"JZ_OUTPUT_STDOUT_ENABLE=false\""), 1);
  EXPECT_EQ(log.Count("_COMMUNITIES=***\""), 1);
  EXPECT_EQ(log.Count("JZ_METRICS_INTERVAL=900"), 1);
  EXPECT_EQ(log.Count("JZ_INPUT_TRAP_ENABLE"), 0);
}

}  // namespace
}  // namespace marrowgate::shell
