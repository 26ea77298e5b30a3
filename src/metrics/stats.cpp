/*
 * Measures memory, CPU time and disks through /proc and system calls, and registers the figures as
 * metrics. The free functions mostly return a Result; the methods of Stats turn a failure into
 * zeros and a debug message, while the standard collectors use zero without logging. The functions
 * that RegisterSystemMetrics registers hold copies of Stats and measure at each gather. Two of
 * them sample the CPU for a second each, one after the other, so such a gather takes about two
 * seconds.
 */
#include "metrics/stats.h"

#include <mntent.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <numeric>

#include "base/files.h"
#include "base/text.h"
#include "base/thread.h"

namespace marrowgate::metrics {
namespace {

constexpr std::chrono::seconds kSamplingTime(1);

// Zero if the whole is not positive, as when the total could not be read.
double Percent(double part, double whole) { return whole > 0 ? 100 * part / whole : 0; }

// The numbers on the line of a /proc file that begins with `label`.
Result<std::vector<double>> ReadLine(const std::string& path, std::string_view label) {
  ASSIGN_OR_RETURN(const std::string text, base::ReadFile(path));
  for (const std::string_view line : base::Split(text, '\n')) {
    if (!line.starts_with(label)) continue;
    std::vector<double> numbers;
    for (const std::string_view word : base::Split(line.substr(label.size()), ' ')) {
      // Words that are not numbers, such as the unit `kB`, are left out.
      if (const auto number = base::ParseFloat(base::Trim(word))) numbers.push_back(*number);
    }
    // A matching line without numbers is passed over, so a result has at least one and `front` is
    // valid.
    if (!numbers.empty()) return numbers;
  }
  return Fail("{} has no line {}", path, base::Quote(label));
}

// The kernel writes kB but means 1024 bytes: 16384 becomes 16777216.
Result<double> ReadKibibytes(const std::string& path, std::string_view label) {
  return ReadLine(path, label).map([](const auto& numbers) { return numbers.front() * 1024; });
}

Result<double> ResidentBytes() { return ReadKibibytes("/proc/self/status", "VmRSS:"); }

Result<Usage> ReadMemory() {
  ASSIGN_OR_RETURN(const double total, ReadKibibytes("/proc/meminfo", "MemTotal:"));
  ASSIGN_OR_RETURN(const double available, ReadKibibytes("/proc/meminfo", "MemAvailable:"));
  return Usage{total, available, total - available, Percent(total - available, total)};
}

/// Time spent working, and time that passed, in any one unit.
struct CpuTimes {
  double Busy;
  double Total;
};

Result<CpuTimes> SystemCpuTimes() {
  // The space in the label keeps out the lines of single processors, such as `cpu0`.
  ASSIGN_OR_RETURN(auto ticks, ReadLine("/proc/stat", "cpu "));
  // This also pads a shorter line with zeros, which keeps the indices below in range.
  ticks.resize(8);  // the guests' time, which follows, is counted in the first two already
  const double total = std::accumulate(ticks.begin(), ticks.end(), 0.0);
  // Idle time and the wait for I/O. Ticks of 100 0 50 800 50 0 0 0 give a total of 1000, of which
  // 150 are busy.
  const double idle = ticks[3] + ticks[4];
  return CpuTimes{total - idle, total};
}

// Busy adds up all threads, so two busy threads gain two seconds in each second and show as 200
// percent. Total is a clock reading, of use only as a difference.
Result<CpuTimes> ProcessCpuTimes() {
  timespec used{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
    return Fail(Error::FromErrno("clock_gettime", ""));
  return CpuTimes{static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9,
                  std::chrono::duration<double>(base::Clock::now().time_since_epoch()).count()};
}

// Compares two readings a second apart: {150, 1000} and {200, 1200} give 50 of 200, or 25 percent.
// A stop during the wait gives 0, not an error. A Busy that went down counts as no work.
Result<double> SampleCpu(Result<CpuTimes> (*read)(), const std::stop_token& stop) {
  ASSIGN_OR_RETURN(const CpuTimes before, read());
  if (!base::SleepWithContext(stop, kSamplingTime)) return 0;
  ASSIGN_OR_RETURN(const CpuTimes after, read());
  return Percent(std::max(after.Busy - before.Busy, 0.0), after.Total - before.Total);
}

// Takes each mount as it is listed, pseudo file systems included.
Result<std::vector<Partition>> ReadPartitions() {
  constexpr const char* kTable = "/proc/self/mounts";
  const std::unique_ptr<FILE, decltype(&endmntent)> table(setmntent(kTable, "re"), endmntent);
  if (!table) return Fail(Error::FromErrno("open", kTable));
  std::vector<Partition> partitions;
  std::string line(16384, '\0');
  for (mntent entry;
       getmntent_r(table.get(), &entry, line.data(), static_cast<int>(line.size()));) {
    // The entry points into `line`, which the next call overwrites, so the strings are copied
    // here.
    partitions.push_back({entry.mnt_fsname, entry.mnt_dir});
  }
  return partitions;
}

// The soft limit. "Unlimited" is the largest rlim_t, which shows as about 1.8e19. If the call
// fails, the value stays 0.
double Limit(int resource) {
  rlimit limit{};
  getrlimit(resource, &limit);
  return static_cast<double>(limit.rlim_cur);
}

// The partitions are listed once, here, so one that is mounted later gets no gauges.
void RegisterDiskMetrics(const MetricGroup& system, const Stats& stats) {
  for (int index = 0; const auto& [device, mountPoint] : stats.SystemDiskPartitions()) {
    // The index keeps the labels distinct if a device is mounted twice at one place; otherwise the
    // registry would ignore the second.
    const Labels labels = {{"partition", mountPoint},
                           {"device", device},
                           {"partition_index", std::to_string(index++)}};
    // The inner function holds copies, since it runs at later gathers, when this loop has ended.
    const auto disk = [&, path = mountPoint](double Usage::*figure) {
      return [stats, path, figure] { return stats.SystemDiskUsageByPartition(path).*figure; };
    };
    system.NewGaugeFunc("disk_usage_percent", "Disk usage in the system as a percent",
                        disk(&Usage::UsedPercent), labels);
    system.NewGaugeFunc("disk_used", "Disk space used on the partition in bytes",
                        disk(&Usage::Used), labels);
    system.NewGaugeFunc("disk_total", "Total disk space of the partition in bytes",
                        disk(&Usage::Total), labels);
  }
}

}  // namespace

// A failed figure becomes T(): zeros for a number or a Usage, an empty list for the partitions.
template <typename T>
T Stats::OrZero(Result<T> figure, std::string_view what) const {
  if (!figure)
    log_.Debug(fmt::format("error while fetching {}", what), {{"error", figure.error()}});
  return figure.value_or(T());
}

double Stats::ProcessMemoryUsagePercent() const {
  return Percent(OrZero(ResidentBytes(), "process memory percentage"), SystemMemoryStats().Total);
}

double Stats::ProcessCPUUsagePercent() const {
  return OrZero(SampleCpu(ProcessCpuTimes, stop_), "process cpu percentage");
}

Usage Stats::SystemMemoryStats() const { return OrZero(ReadMemory(), "system memory stats"); }

double Stats::SystemCPUUsagePercent() const {
  return OrZero(SampleCpu(SystemCpuTimes, stop_), "system cpu usage");
}

std::vector<Partition> Stats::SystemDiskPartitions() const {
  return OrZero(ReadPartitions(), "system disk partitions");
}

Usage Stats::SystemDiskUsageByPartition(const std::string& mountPoint) const {
  struct statvfs disk;
  if (statvfs(mountPoint.c_str(), &disk) != 0) {
    log_.Debug("error while fetching system disk usage",
               {{"partition", mountPoint}, {"error", Error::FromErrno("statfs", mountPoint)}});
    return {};
  }
  // The block counts are in units of f_frsize, not f_bsize.
  const auto bytes = [&](fsblkcnt_t blocks) {
    return static_cast<double>(blocks) * static_cast<double>(disk.f_frsize);
  };
  // Of 100 blocks with 20 free, 15 of them open to ordinary users, 80 are used, and the percentage
  // is 80 / 95, about 84.
  const double used = bytes(disk.f_blocks - disk.f_bfree);
  // As `df` reckons: the blocks reserved for root count as neither used nor free.
  return {bytes(disk.f_blocks), bytes(disk.f_bavail), used,
          Percent(used, used + bytes(disk.f_bavail))};
}

Result<> RegisterSystemMetrics(Provider& provider, const Stats& stats) {
  // Tried before anything is registered, so that a failure leaves the provider untouched.
  RETURN_IF_ERROR(ResidentBytes());
  const auto memory = [&](double Usage::*figure) {
    return [stats, figure] { return stats.SystemMemoryStats().*figure; };
  };
  const MetricGroup system = provider.RegisterMetricGroup("system");
  system.NewGaugeFunc("memory_total", "Total memory in the system", memory(&Usage::Total));
  system.NewGaugeFunc("memory_available", "Memory available in the system",
                      memory(&Usage::Available));
  system.NewGaugeFunc("memory_used", "Memory used in the system", memory(&Usage::Used));
  system.NewGaugeFunc("memory_usage_percent", "Memory usage in the system as a percent",
                      memory(&Usage::UsedPercent));
  system.NewGaugeFunc("cpu_usage_percent", "CPU usage in the system as a percent",
                      [stats] { return stats.SystemCPUUsagePercent(); });
  RegisterDiskMetrics(system, stats);

  const MetricGroup process = provider.RegisterMetricGroup("process");
  process.NewGaugeFunc("memory_usage_percent", "Memory usage for the process as a percent",
                       [stats] { return stats.ProcessMemoryUsagePercent(); });
  process.NewGaugeFunc("cpu_usage_percent", "CPU usage for the process as a percent",
                       [stats] { return stats.ProcessCPUUsagePercent(); });
  return {};
}

void RegisterStandardCollectors(Registry& registry) {
  // This goes to the registry directly, under its full name, because MetricGroup offers no counter
  // that is read from a function.
  registry.NewCounterFunc({.Name = "process_cpu_seconds_total",
                           .Help = "Total user and system CPU time spent in seconds."},
                          [] { return ProcessCpuTimes().value_or(CpuTimes()).Busy; });

  // The empty labels keep the provider's labels off these metrics. The group may go out of scope,
  // since the registry keeps the functions.
  const MetricGroup process(registry, "process", {});
  process.NewGaugeFunc("resident_memory_bytes", "Resident memory size in bytes.",
                       [] { return ResidentBytes().value_or(0); });
  process.NewGaugeFunc("virtual_memory_bytes", "Virtual memory size in bytes.",
                       [] { return ReadKibibytes("/proc/self/status", "VmSize:").value_or(0); });
  process.NewGaugeFunc("virtual_memory_max_bytes",
                       "Maximum amount of virtual memory available in bytes.",
                       [] { return Limit(RLIMIT_AS); });
  process.NewGaugeFunc("open_fds", "Number of open file descriptors.", [] {
    const auto names = base::ListDirectory("/proc/self/fd");
    return names ? static_cast<double>(names->size()) : 0;
  });
  process.NewGaugeFunc("max_fds", "Maximum number of open file descriptors.",
                       [] { return Limit(RLIMIT_NOFILE); });
  // The time is taken once, at registration, so each gather reports the same moment; 1500
  // milliseconds become 1.5.
  process.NewGaugeFunc(
      "start_time_seconds", "Start time of the process since unix epoch in seconds.",
      [start = base::UnixMillis(base::Now())] { return static_cast<double>(start) / 1000; });
}

}  // namespace marrowgate::metrics
