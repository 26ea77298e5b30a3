/*
 * Converts CPU tick counters already in a field set into shares of their sum, scaled by
 * PercentNorm, and keeps or erases the ticks as the options say.
 */
#include "processors/snmpprocessor/host_cpu.h"

namespace marrowgate::snmpprocessor {

void sflowHostCpu(jzdata::RecordFields& target, const jzdata::Options& options) {
  constexpr std::string_view kStates[] = {"idle",   "system",    "user",   "nice",
                                          "iowait", "interrupt", "softirq"};
  const jzdata::FieldName cpu = "cpu"_field;
  const auto ticksOf = [&](std::string_view state) {
    const jzdata::Value* value = target.Find(cpu.Child(state).Child("ticks"));
    return value ? value->AsUint() : std::nullopt;
  };

  uint64_t sum = 0;
  for (const std::string_view state : kStates) sum += ticksOf(state).value_or(0);
  // Avoids a division by zero; the fields stay as they were.
  if (sum == 0) return;
  const auto total = static_cast<double>(sum);
  const auto norm = static_cast<double>(options.Translate.PercentNorm);

  if (options.Process.KeepCPUTicks) target.Set("cpu.total.ticks"_field, sum);
  // Waiting for I/O counts as rest: idle 70, iowait 10 and system 20 give 0.2 times the norm. This
  // must precede the loop below, which may erase the ticks it reads.
  if (const auto idle = ticksOf("idle")) {
    const auto resting = static_cast<double>(*idle + ticksOf("iowait").value_or(0));
    target.Set("cpu.util.pct"_field, (1 - resting / total) * norm);
  }
  for (const std::string_view state : kStates) {
    const auto ticks = ticksOf(state);
    if (!ticks) continue;
    target.Set(cpu.Child(state).Child("pct"), norm * static_cast<double>(*ticks) / total);
    if (!options.Process.KeepCPUTicks) target.Erase(cpu.Child(state).Child("ticks"));
  }
}

}  // namespace marrowgate::snmpprocessor
