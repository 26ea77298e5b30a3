/*
 * Starts the device simulator on a free UDP port and unpacks recordings for it from the shared
 * folder. The constructor returns only after the kernel lists the port as bound, so a test can
 * send at once.
 */
#include "testkit/fleet.h"

#include <filesystem>

#include "base/files.h"
#include "base/text.h"
#include "testkit/results.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {
namespace {

constexpr std::string_view kProgram = "test/fleet";
constexpr std::string_view kRecordingSuffix = ".snmprec.bz2";

}  // namespace

bool Fleet::Available() {
  return SharedPath("data/devices") && std::filesystem::exists(BuildPath(kProgram));
}

// Gives an empty list where the shared folder is missing, while Recording throws there.
std::vector<std::string> Fleet::Recordings() {
  std::vector<std::string> names;
  if (const auto directory = SharedPath("data/devices")) {
    for (const std::string& file : Must(base::ListDirectory(*directory))) {
      if (file.ends_with(kRecordingSuffix))
        names.push_back(file.substr(0, file.rfind(kRecordingSuffix)));
    }
  }
  return names;
}

std::string Fleet::Recording(const std::string& name) {
  return RunCommand(
      {"bzcat", SharedPath(fmt::format("data/devices/{}{}", name, kRecordingSuffix)).value()});
}

Fleet::Fleet(std::vector<std::string> options, const std::string& recording) {
  // The fixed arguments go in front, so the caller's options follow them.
  options.insert(options.begin(),
                 {BuildPath(kProgram), "--port", std::to_string(port_), "--threads", "1"});
  if (!recording.empty()) {
    options.insert(options.end(), {"--recording", files_.Write("device.snmprec", recording)});
  }
  process_.emplace(std::move(options));

  // The kernel lists a socket bound to all addresses with its port in four hex digits: port 8080
  // is "00000000:1F90". The spaces keep it from matching part of a longer field.
  const std::string socket = fmt::format(" 00000000:{:04X} ", port_);
  const auto listens = [&] {
    return base::Contains(Must(base::ReadFile("/proc/net/udp")), socket);
  };
  // The wait also ends when the simulator dies, so whether it runs is asked again afterwards.
  if (!WaitFor([&] { return listens() || !process_->Running(); }) || !process_->Running()) {
    throw std::runtime_error("the simulator did not start: " + process_->Stderr());
  }
}

}  // namespace marrowgate::testkit
