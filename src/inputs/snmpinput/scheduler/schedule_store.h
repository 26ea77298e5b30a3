#pragma once

#include <optional>
#include <string>
#include <thread>

#include "base/queue.h"
#include "inputs/snmpinput/scheduler/schedule_file.h"
#include "logger/logger.h"

namespace marrowgate::scheduler {

/// The schedules that the next run may resume, and the thread that keeps their file up to date.
/// Changes that come close together cost one write, and the last is written on destruction.
/// Safe from any thread.
class ScheduleStore {
 public:
  /// Without a directory nothing is read or written.
  ScheduleStore(const std::optional<std::string>& directory, const logger::Logger& log);

  /// What the last run left, and this one now holds. A file that cannot be read is logged and
  /// counts as empty.
  Schedules Load(const definitionstore::DefinitionMap& definitions, inventory::RecordPool& pool);

  /// Also to be called when the inventory has changed in place.
  void Set(const snmptype::DeviceID& device, DeviceObjectInventory schedule);
  void Delete(const snmptype::DeviceID& device);

  /// Has the file written, though no schedule may have changed.
  void Touch() { changed_.TryPush({}); }

 private:
  void Run(const std::stop_token& stop);
  Result<> Persist();

  const std::optional<std::string> filePath_;
  const logger::Logger log_;
  base::Guarded<Schedules> schedules_;
  base::Queue<std::monostate> changed_{1};
  std::jthread persistor_;
};

}  // namespace marrowgate::scheduler
