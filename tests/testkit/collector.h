#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "testkit/child_process.h"

namespace marrowgate::testkit {

/// The settings under which talvenor needs no files: no SNMP input and no processor.
base::Environment WithoutSnmp(base::Environment settings = {});

/// The built talvenor. Unless `settings` say otherwise it does not call home, and its API is on a
/// free port of 127.0.0.1. If the test has failed, its output is shown at the end.
class Collector : public ChildProcess {
 public:
  explicit Collector(base::Environment settings, std::vector<std::string> arguments = {});
  ~Collector();

  uint16_t ApiPort() const { return apiPort_; }

  /// The one-line JSON documents on standard output so far, told apart by a log entry's "level".
  std::vector<boost::json::value> LogEntries() const { return Documents(true); }
  std::vector<boost::json::value> Records() const { return Documents(false); }

  /// The first record that `matches`, as soon as there is one. Throws if none comes.
  boost::json::value WaitForRecord(const std::function<bool(const boost::json::value&)>& matches);

  /// Sends SIGTERM, and gives the exit status.
  int Terminate();

 private:
  Collector(uint16_t apiPort, base::Environment& settings, std::vector<std::string>& arguments);
  std::vector<boost::json::value> Documents(bool logEntries) const;

  uint16_t apiPort_;
};

/// What curl prints for a path of the collector's API.
std::string Curl(const Collector& collector, std::string_view path,
                 std::vector<std::string> options = {}, std::string_view scheme = "http");

/// The member of a nested record under a dotted name, or null.
const boost::json::value& At(const boost::json::value& record, std::string_view dottedName);

}  // namespace marrowgate::testkit
