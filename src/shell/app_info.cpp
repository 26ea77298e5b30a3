/*
 * Publishes facts about the running process as the labels of a counter that is raised once, so the
 * information lies in the labels and not in the value.
 */
#include "shell/app_info.h"

#include <sys/utsname.h>

#include "base/bytes.h"
#include "base/files.h"
#include "base/process.h"

namespace marrowgate::shell {
namespace {

std::string Architecture() {
  utsname system{};
  uname(&system);
  const std::string machine = system.machine;
  // Other machine names pass through unchanged; if uname fails, the zeroed struct gives an empty
  // one.
  return machine == "x86_64" ? "amd64" : (machine == "aarch64" ? "arm64" : machine);
}

}  // namespace

void RegisterAppInfo(metrics::Registry& registry, const std::string& instanceName,
                     const std::string& version) {
  // A lookup that fails still gives a label: an error for /.dockerenv counts as native, and one
  // for the host name as N/A.
  const metrics::Labels labels = {
      {"os", "linux"},
      {"arch", Architecture()},
      {"run_id", base::NewUuid()},
      {"cpus", std::to_string(base::NumCPU())},
      {"env", base::FileExists("/.dockerenv").value_or(false) ? "docker" : "native"},
      {"hostname", base::HostName().value_or("N/A")},
      {"instance_name", instanceName},
      {"version", version},
  };
  registry.NewCounter({.Name = "app_info", .Help = "Application information", .Labels = labels})
      .Inc();
}

}  // namespace marrowgate::shell
