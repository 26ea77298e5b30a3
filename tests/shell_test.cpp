// The process itself: command line, configuration, HTTP API, self-monitoring and shutdown.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>

#include "base/files.h"
#include "base/text.h"
#include "testkit/certificates.h"
#include "testkit/collector.h"
#include "testkit/http_stub.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using namespace testkit;

// The tests wait for this before they use the process. It suits starts that leave call-home off.
constexpr std::string_view kReady = "[call-home]: disabled";

TEST(Start, EndsWithAReason) {
  struct Case {
    std::vector<std::string> Arguments;
    base::Environment Settings;
    int Status;
    // A regular expression, searched for in standard output followed by standard error. A dot
    // matches a newline as well, so a pattern can span log lines, and ^ stands for the start of
    // the whole text.
    std::string Output;
  };
  const TempDir dir;
  // Some cases pin down an order: -v answers although its file does not exist, and port 70000,
  // beyond the limit of 65535, is refused only after the configuration has been logged. The TLS
  // case pairs the server's certificate with the client's key, which do not belong together.
  const Case cases[] = {
      {{"-v", "-c", "/missing"}, {}, 0, "^[0-9.]+\n$"},
      {{"-h"}, {}, 1, "yaml config path.*\n[/0-9]{10} [:0-9]{8} exiting because of a flag error: "},
      {{"--bogus"}, {}, 1, "^flag provided but not defined: -bogus\nUsage of talvenor:\n"},
      {{"-sl", "logs"}, {}, 1, "only valid when --support-bundle"},
      {{"-s", "--sia=Cribl"},
       {},
       1,
       "error validating integrations:  Cribl integration is not valid"},
      {{"-c", dir.Write("list.yml", "JZ_A: [1]")}, {}, 1, "error while unmarshalling yaml file"},
      {{"-c", "a/../b"}, {}, 1, "invalid path"},
      {{},
       {{"JZ_LOGGER_LEVEL", "trace"}},
       1,
       "exiting talvenor because logger configuration failed to initialize: ENV: 'JZ_LOGGER_LEVEL' "
       "Value: 'trace' Error: failed 'oneof' validation"},
      {{},
       {{"JZ_RECORD_STREAM_MAX_SIZE", "1"}},
       1,
       "exiting because of a config error: JZ_RECORD_STREAM_MAX_SIZE"},
      {{},
       {{"JZ_API_PORT", "70000"}},
       1,
       "config\\[default\\].*JZ_METRICS_INTERVAL=900.*httpserver/invalid.*JZ_API_PORT"},
      {{},
       {{"JZ_API_TLS_ENABLE", "1"},
        {"JZ_API_TLS_CERT_FILEPATH", TestCertificates().ServerCert},
        {"JZ_API_TLS_KEY_FILEPATH", TestCertificates().ClientKey}},
       1,
       "httpserver/invalid.*tls: "},
      {{"-s", "-sl", dir.Path("none"), "-so", dir.Path("out")},
       {},
       1,
       "support/error.*error bundling logs"},
  };
  for (const auto& [arguments, settings, status, output] : cases) {
    Collector collector(WithoutSnmp(settings), arguments);
    EXPECT_EQ(collector.Wait(), status) << output;
    EXPECT_THAT(collector.Stdout() + collector.Stderr(), ContainsRegex(output));
  }
  // The last case failed on its logs, so it must not leave an output directory behind.
  EXPECT_FALSE(Must(base::FileExists(dir.Path("out"))));
}

TEST(Start, TheEnvironmentWinsOverTheFileUnlessItIsEmpty) {
  const TempDir dir;
  const std::string file =
      dir.Write("c.yml", "JZ_METRICS_INTERVAL: 60\nJZ_LOGGER_FILE_LOG_ENABLE: true");
  // An empty variable counts as not set: 30 beats the file's 60, but "" lets the 60 through. The
  // switch for the log file comes from the YAML and its name from the environment, so one start
  // draws on both.
  for (const auto& [variable, logged] : {std::pair("30", "30"), std::pair("", "60")}) {
    Collector collector(WithoutSnmp({{"JZ_METRICS_INTERVAL", variable},
                                     {"JZ_LOGGER_FILE_LOG_FILENAME", dir.Path("logs/t.log")}}),
                        {"-c", file});
    ASSERT_TRUE(collector.WaitForOutput(kReady));
    EXPECT_THAT(dir.Read("logs/t.log"),
                HasSubstr(fmt::format("\"JZ_METRICS_INTERVAL={}\"", logged)));
  }
}

TEST(Api, ServesRealClients) {
  Collector collector(WithoutSnmp({{"JZ_INSTANCE_NAME", "lab"}}));
  ASSERT_TRUE(collector.WaitForOutput(kReady));
  EXPECT_EQ(Curl(collector, "/livez"), "200 - Live!");
  EXPECT_EQ(Curl(collector, "/readyz", {"--http2-prior-knowledge"}), "200 - Ready!");
  // The -w option prints the status right after the body, which is why 405 follows the full stop.
  EXPECT_EQ(Curl(collector, "/livez", {"-XPOST", "-w%{http_code}"}),
            "Sorry, only GET method is supported.405");

  // gunzip fails on plain text, so a readable page also proves that the reply was compressed.
  const std::string page =
      RunCommand({"gunzip"}, Curl(collector, "/metrics", {"-H", "Accept-Encoding: gzip"}));
  // The newline in front ties a pattern to the start of a sample line, and [^\n]* keeps it within
  // that line. The total memory must not start with a zero.
  for (const auto* line :
       {"\napp_info\\{[^\n]*instance_name=\"lab\"[^\n]* 1\n",
        "\nsystem_memory_total\\{[^\n]* [1-9]", "\nprocess_cpu_usage_percent\\{"}) {
    EXPECT_THAT(page, ContainsRegex(line));
  }
  // Status 3 is advice on naming; a page that does not parse gives 1.
  EXPECT_THAT(ChildProcess({"promtool", "check", "metrics"}, {}, page).Wait(),
              testing::AnyOf(0, 3));

  // The first collector still holds the port, so the second has to give up instead of running
  // without its API.
  Collector second(WithoutSnmp({{"JZ_API_PORT", std::to_string(collector.ApiPort())}}));
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_THAT(second.Stdout(), ContainsRegex("httpserver/invalid.*address already in use"));
}

TEST(Api, AsksForCredentialsOverTls) {
  const Certificates& files = TestCertificates();
  // The password contains a colon, so the server must split "u:p:q" at the first one. Splitting at
  // the last would give the user "u:p".
  Collector collector(WithoutSnmp({{"JZ_API_BASIC_AUTH_ENABLE", "true"},
                                   {"JZ_API_BASIC_AUTH_USERNAME", "u"},
                                   {"JZ_API_BASIC_AUTH_PASSWORD", "p:q"},
                                   {"JZ_API_TLS_ENABLE", "true"},
                                   {"JZ_API_TLS_CERT_FILEPATH", files.ServerCert},
                                   {"JZ_API_TLS_KEY_FILEPATH", files.ServerKey}}));
  ASSERT_TRUE(collector.WaitForOutput(kReady));
  // With -i the headers are printed before the body, so one pattern can cover the status line, the
  // headers and the text.
  const auto get = [&](std::string_view path, std::string user, std::string version = "--http1.1") {
    return Curl(collector, path, {"-i", version, "--cacert", files.CA, "-u", user}, "https");
  };
  // The cut-off password, the wrong user and the empty pair must all be refused in the same way.
  for (const auto* user : {"u:p", "v:p:q", ":"}) {
    EXPECT_THAT(get("/support-bundle", user),
                ContainsRegex("^HTTP/1.1 401.*WWW-Authenticate: Basic\r\n\r\n401 - Unauthorized$"));
  }
  // The security header is expected on an error page as well. In HTTP/2 header names are lower
  // case, hence the other spelling in the next check.
  EXPECT_THAT(get("/none", "u:p:q"),
              ContainsRegex("^HTTP/1.1 404.*Strict-Transport-Security: max-age=31536000"));
  EXPECT_THAT(get("/livez", "u:p:q", "--http2"),
              ContainsRegex("^HTTP/2 200.*strict-transport-security.*Live!"));

  const TempDir dir;
  // The two directory settings name single files here, and these land directly under configs/ and
  // logs/. The third entry is the key that the API itself uses.
  const std::string body =
      fmt::format(R"({{"logDirPath":"{}","configDirPath":"{}","miscArtifactPaths":["{}"]}})",
                  dir.Write("a.log", ""), dir.Write("b.yml", ""), files.ServerKey);
  const std::string bundle =
      Curl(collector, "/support-bundle", {"--cacert", files.CA, "-uu:p:q", "-d", body}, "https");
  // The pattern covers the whole listing, so the server's key must have been left out, and
  // metrics/ holds exactly one file.
  EXPECT_THAT(RunCommand({"tar", "tz"}, bundle),
              ContainsRegex("^configs/\nconfigs/b.yml\nlogs/\nlogs/a.log\nmetrics/\n[^\n]+\n$"));
}

TEST(SupportBundle, HoldsNoKeysAndSurvivesOddFiles) {
  const TempDir dir;
  dir.Write("l/a.log", "log");
  dir.Write("c/b.yml", "configuration");
  // A key below .age must stay out of the bundle by each way to it: in the configuration
  // directory, through the link among the logs, and as a named extra file.
  dir.Write("c/x/.age/key.age", "SECRET");
  std::filesystem::create_symlink("../c/x/.age/key.age", dir.Path("l/link"));
  // This link leads back to the parent of the log directory, so following it would go round in
  // circles.
  std::filesystem::create_symlink("..", dir.Path("l/up"));
  // Opening a pipe to read it blocks until somebody writes, so the bundle would hang if it were
  // treated as a file.
  mkfifo(dir.Path("l/pipe").c_str(), 0600);
  // Two files share a name and must both survive, the second as same-1. The path that does not
  // exist causes the logged error but does not fail the run.
  const std::string misc = fmt::format("{},{},{},/missing", dir.Write("1/same", ""),
                                       dir.Write("2/same", ""), dir.Path("c/x/.age/key.age"));

  // The temporary directory lies inside the logs being collected, so work files could end up in
  // the bundle. The stream size is one that a normal start refuses. tls.pem does not look like a
  // key; only the Kafka setting marks it as one.
  Collector collector({{"TMPDIR", dir.MakeDir("l/tmp")},
                       {"JZ_RECORD_STREAM_MAX_SIZE", "1"},
                       {"JZ_A_OUTPUT_KAFKA_TLS_KEY_FILEPATH", dir.Write("c/tls.pem", "SECRET")}},
                      {"-s", "-sl", dir.Path("l") + "/", "-sc", dir.Path("c"), "-so",
                       dir.Path("out"), "-st", "3", "-si", "1", "-sma", misc});
  ASSERT_EQ(collector.Wait(), 0);
  EXPECT_THAT(collector.Stdout(), HasSubstr("error bundling miscellaneous artifacts"));
  const std::string bundle = Must(base::WalkFiles(dir.Path("out"))).at(0);
  EXPECT_THAT(bundle, ContainsRegex("/jz_support_bundle-[0-9]{8}T[0-9]{6}.tar.gz$"));
  EXPECT_EQ(ModeOf(bundle), 0600U);
  // MatchesRegex compares the whole listing, so an entry too many fails as well: no key, link or
  // pipe may appear. With -st 3 and -si 1 there are three files of metrics.
  EXPECT_THAT(
      RunCommand({"tar", "tzf", bundle}),
      testing::MatchesRegex(
          "configs/\nconfigs/c/\nconfigs/c/b.yml\nconfigs/c/x/\nconfigs/c/x/.age/\nlogs/\nlogs/l/"
          "\nlogs/l/a.log\nlogs/l/tmp/\nmetrics/\n(metrics/metrics-[-0-9]+.txt\n){3}misc-artifacts/"
          "\nmisc-artifacts/same\nmisc-artifacts/same-1\n"));
  // Nothing may be left in the temporary directory once the bundle is written.
  EXPECT_TRUE(Must(base::ListDirectory(dir.Path("l/tmp"))).empty());
}

// The API's own user and password are set so that the report can be seen not to carry them; its
// one credential is the x-api-key header.
TEST(CallHome, PostsAReportWithoutTheApisCredentials) {
  HttpStub maker;
  Collector collector(WithoutSnmp({{"JZ_CALL_HOME_ENABLE", "true"},
                                   {"JZ_CALL_HOME_URL", maker.Url("/stats")},
                                   {"JZ_CALL_HOME_API_KEY", "k"},
                                   {"JZ_API_BASIC_AUTH_ENABLE", "true"},
                                   {"JZ_API_BASIC_AUTH_USERNAME", "u"},
                                   {"JZ_API_BASIC_AUTH_PASSWORD", "p"}}));
  ASSERT_TRUE(maker.WaitForRequests(1));
  const HttpRequest report = maker.Requests().front();
  EXPECT_EQ(report.Header("x-api-key"), "k");
  EXPECT_FALSE(report.Headers.contains("authorization"));
  EXPECT_THAT(
      report.Body,
      testing::StartsWith(
          R"([{"application":"","record_type":"app_info","instance_name":"default","metric_value":1,"run_id":")"));
}

TEST(CallHome, AReportUnderWayDoesNotHoldUpShutdown) {
  HttpStub maker([](auto&) { return HttpReply{.Fault = HttpFault::Stall}; });
  Collector collector(
      WithoutSnmp({{"JZ_CALL_HOME_ENABLE", "true"}, {"JZ_CALL_HOME_URL", maker.Url("/stats")}}));
  // The report must have been sent and be waiting for its answer before the signal, or the test
  // would show nothing.
  ASSERT_TRUE(maker.WaitForRequests(1));
  EXPECT_EQ(collector.Terminate(), 0);
  EXPECT_THAT(collector.Stdout(), HasSubstr("completed processing remaining records"));
}

// A, B and C are three outputs of the same kind. A prints compact JSON, B accepts only flow
// records and so must stay silent, and C prints in its default, indented form.
TEST(Metrics, BecomeRecordsForEachOutputThatTakesThem) {
  Collector collector(WithoutSnmp({{"JZ_A_OUTPUT_STDOUT_ENABLE", "true"},
                                   {"JZ_A_OUTPUT_STDOUT_FORMAT", "json"},
                                   {"JZ_B_OUTPUT_STDOUT_ENABLE", "true"},
                                   {"JZ_B_OUTPUT_STDOUT_ALLOWED_RECORD_TYPES", "flow"},
                                   {"JZ_C_OUTPUT_STDOUT_ENABLE", "true"},
                                   {"JZ_METRICS_INTERVAL", "0"}}));
  // The newline in front makes sure that the record starts a line of its own.
  ASSERT_TRUE(
      collector.WaitForOutput("\n{\"prometheus\":{\"metric\":{\"app_info\":1,\"help\":"
                              "\"Application information\",\"label\":{"));
  EXPECT_EQ(collector.Terminate(), 0);
  const auto lines = base::SplitCopy(collector.Stdout(), '\n');
  // Only the indented form has this line, so a count of one means that C printed the metric once
  // and B not at all.
  EXPECT_EQ(std::ranges::count(lines, "            \"app_info\": 1,"), 1);
  EXPECT_THAT(collector.Stdout(),
              ContainsRegex("gracefully shutting down.*ctrl\\+c to force quit.*completed "
                            "processing remaining records.*shutting down\\.\"\\}\n$"));
}

TEST(Metrics, TheMonitorCountsThem) {
  Collector collector(
      WithoutSnmp({{"JZ_OUTPUT_MONITOR_ENABLE", "true"}, {"JZ_OUTPUT_MONITOR_INTERVAL", "1"}}));
  // testing::Value gives the result of the match as a bool without failing the test, so it can be
  // tried again until a rate above zero shows up.
  EXPECT_TRUE(WaitFor([&] {
    return testing::Value(
        collector.Stdout(),
        ContainsRegex("Monitor Output: decoding rate: [1-9][0-9]* records/second"));
  }));
}

// The first signal starts a drain that cannot end, because the receiver never answers. Terminate
// then sends the second one, and the exit status is still 0.
TEST(Shutdown, ASecondSignalEndsADrainThatIsStuck) {
  HttpStub receiver([](auto&) { return HttpReply{.Fault = HttpFault::Stall}; });
  Collector collector(WithoutSnmp({{"JZ_OUTPUT_GENERIC_HTTP_ENABLE", "true"},
                                   {"JZ_OUTPUT_GENERIC_HTTP_ADDRESSES", receiver.Address()}}));
  ASSERT_TRUE(receiver.WaitForRequests(1));
  collector.Signal(SIGINT);
  ASSERT_TRUE(collector.WaitForOutput("ctrl+c to force quit"));
  EXPECT_EQ(collector.Terminate(), 0);
  // The full stop matters: the announcement of the shutdown has the same words without it, while
  // the closing line of an orderly end has it.
  EXPECT_THAT(collector.Stdout(),
              testing::AllOf(HasSubstr("forced shutdown"), Not(HasSubstr("shutting down."))));
}

}  // namespace
}  // namespace marrowgate
