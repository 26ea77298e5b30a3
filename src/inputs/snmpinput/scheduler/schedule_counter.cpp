/*
 * Adds a change to a total, then sets the gauge and logs while still holding the lock, so that the
 * gauge cannot end on an older total when two threads update it.
 */
#include "inputs/snmpinput/scheduler/schedule_counter.h"

#include <cstdlib>

namespace marrowgate::scheduler {

void ScheduleCounter::Update(base::Guarded<int64_t>& total, int64_t change, metrics::Gauge& gauge,
                             std::string_view noun, std::string_view field) {
  if (change == 0) return;
  const auto count = total.Lock();
  *count += change;
  gauge.Set(static_cast<double>(*count));
  log_.Info(fmt::format("{} {} count by {}", change > 0 ? "Incrementing" : "Decrementing", noun,
                        std::abs(change)),
            {{field, *count}});
}

}  // namespace marrowgate::scheduler
