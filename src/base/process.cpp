/*
 * Asks the system for the environment, processor count and host name, writes text straight to the
 * standard descriptors, and ends the process.
 */
#include "base/process.h"

#include <sched.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "base/file_descriptor.h"
#include "base/time_text.h"

namespace marrowgate::base {

Environment ReadEnvironment() {
  Environment environment;
  for (char** next = environ; *next != nullptr; ++next) {
    const std::string_view entry = *next;
    // Splits at the first '=', so a value may hold more of them; of repeated names the first entry
    // wins.
    if (const size_t equals = entry.find('='); equals != entry.npos) {
      environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
  }
  return environment;
}

int NumCPU() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

Result<std::string> HostName() {
  // One byte more than the call may fill stays zero and ends the name.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, HOST_NAME_MAX) != 0) return Fail(Error::FromErrno("gethostname", ""));
  return name;
}

Result<> WriteStdout(std::string_view text) {
  static constinit std::mutex mutex;
  const std::lock_guard lock(mutex);
  return WriteAll(STDOUT_FILENO, text, "/dev/stdout");
}

void PrintPlainLine(std::string_view text) {
  const auto line = fmt::format("{} {}\n", FormatLocal(Now(), "%Y/%m/%d %H:%M:%S"), text);
  (void)WriteAll(STDERR_FILENO, line, "/dev/stderr");
}

void Exit(int status) {
  // `_exit` does not flush stdio, so that is done first.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace marrowgate::base
