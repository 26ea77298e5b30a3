/*
 * Starts the built program as a child process with its API on a local port, and reads what it
 * prints as JSON lines. Each look at the records parses the whole output so far, and WaitForRecord
 * repeats that until one matches or the program ends. Curl asks the API of the running program,
 * and At picks nested members out of a record.
 */
#include "testkit/collector.h"

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/text.h"
#include "testkit/ports.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {
namespace {

std::vector<std::string> Command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), BuildPath("bin/talvenor"));
  return arguments;
}

// insert skips names that are already set, so the caller's settings win. A test that sets
// JZ_API_PORT itself therefore does not change what ApiPort gives.
base::Environment WithApi(base::Environment settings, uint16_t port) {
  settings.insert({{"JZ_CALL_HOME_ENABLE", "false"},
                   {"JZ_API_IP", "127.0.0.1"},
                   {"JZ_API_PORT", std::to_string(port)}});
  return settings;
}

}  // namespace

base::Environment WithoutSnmp(base::Environment settings) {
  settings.insert({{"JZ_INPUT_SNMP_ENABLE", "false"}, {"JZ_PROCESSOR_SNMP_ENUM_ENABLE", "false"}});
  return settings;
}

Collector::Collector(base::Environment settings, std::vector<std::string> arguments)
    : Collector(FreePort(), settings, arguments) {}

// Takes the port as a parameter so that the child's settings and `apiPort_` get the same one.
Collector::Collector(uint16_t apiPort, base::Environment& settings,
                     std::vector<std::string>& arguments)
    : ChildProcess(Command(std::move(arguments)), WithApi(std::move(settings), apiPort)),
      apiPort_(apiPort) {}

Collector::~Collector() {
  // Comes before the check for failure, so a sanitizer report also causes the output to be shown.
  // The child may still run here, as the base class ends it afterwards.
  EXPECT_FALSE(base::Contains(Stderr(), "Sanitizer") || base::Contains(Stderr(), "runtime error"));
  if (!testing::Test::HasFailure() && std::uncaught_exceptions() == 0) return;
  constexpr size_t kShown = 8000;
  const std::string output = Stdout();
  // Shows the end of standard output: of 10000 bytes, those from 2000 on. Standard error is shown
  // whole.
  fmt::print("talvenor wrote:\n{}\n{}\n",
             output.substr(output.size() - std::min(output.size(), kShown)), Stderr());
}

std::vector<boost::json::value> Collector::Documents(bool logEntries) const {
  const std::string output = Stdout();
  auto lines = base::Split(output, '\n');
  lines.pop_back();  // not yet whole
  std::vector<boost::json::value> documents;
  for (const std::string_view line : lines) {
    if (line.starts_with("{\"level\":") == logEntries)
      documents.push_back(Must(base::ParseJson(line)));
  }
  return documents;
}

boost::json::value Collector::WaitForRecord(
    const std::function<bool(const boost::json::value&)>& matches) {
  std::vector<boost::json::value> records;
  auto found = records.end();
  const bool over = WaitFor([&] {
    // Asked before the output is read. The other way round, a record written between the reading
    // and the program's end would be missed.
    const bool running = Running();
    records = Records();
    // `found` points into `records`, which lives outside the lambda so that the iterator still
    // holds after the wait.
    found = std::ranges::find_if(records, matches);
    return found != records.end() || !running;
  });
  if (!over || found == records.end()) throw std::runtime_error("the record did not come");
  return *found;
}

int Collector::Terminate() {
  Signal(SIGTERM);
  return Wait();
}

const boost::json::value& At(const boost::json::value& record, std::string_view dottedName) {
  // Static, so that the reference returned for a missing member stays valid. Any other result
  // refers into `record`, which must outlive it.
  static const boost::json::value null;
  const boost::json::value* member = &record;
  for (const std::string_view key : base::Split(dottedName, '.')) {
    // A value that is not an object ends the walk: "a.b" in {"a":1} gives null.
    member = member->is_object() ? member->get_object().if_contains(key) : nullptr;
    if (!member) return null;
  }
  return *member;
}

std::string Curl(const Collector& collector, std::string_view path,
                 std::vector<std::string> options, std::string_view scheme) {
  // An HTTP error status does not by itself make curl fail, so without an option such as --fail
  // its body is returned like any other. A failed connection throws in RunCommand.
  options.insert(
      options.begin(),
      {"curl", "-sS", fmt::format("{}://127.0.0.1:{}{}", scheme, collector.ApiPort(), path)});
  return RunCommand(options);
}

}  // namespace marrowgate::testkit
