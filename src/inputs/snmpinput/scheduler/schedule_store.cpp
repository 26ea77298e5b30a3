/*
 * Keeps the current schedules in a guarded map and writes them to a file from a thread of its own.
 * Load fills the map from the file, and Set and Delete edit it and call Touch. The thread waits on
 * changed_, pauses to gather further changes, and then writes the whole map. Without a directory
 * there is no file and no thread, and only the map is kept.
 */
#include "inputs/snmpinput/scheduler/schedule_store.h"

#include "base/files.h"
#include "base/safepath.h"
#include "base/text.h"
#include "base/thread.h"

namespace marrowgate::scheduler {
namespace {

// The pause before a write grows with the cost of the last one, so that however many devices there
// are, writing takes a small share of one processor.
constexpr std::chrono::milliseconds kLeastPause(100);
constexpr int kPauseInWrites = 10;

}  // namespace

ScheduleStore::ScheduleStore(const std::optional<std::string>& directory, const logger::Logger& log)
    : filePath_(directory ? std::optional(*directory + "/schedule-store.gob") : std::nullopt),
      log_(log.Named("schedule-persistor")) {
  if (filePath_)
    persistor_ = base::StartThread("snmp-persistor", [this](std::stop_token stop) { Run(stop); });
}

Schedules ScheduleStore::Load(const definitionstore::DefinitionMap& definitions,
                              inventory::RecordPool& pool) {
  if (!filePath_) return {};
  const Result<std::string> text = base::safepath::ReadFile(*filePath_);
  if (!text) {
    // A missing file is no error, as nothing may have been written yet.
    if (text.error().Is(std::errc::no_such_file_or_directory)) {
      log_.Debug("schedule store file does not exist");
    } else {
      log_.Error("failed to open schedule store file", {{"error", text.error()}});
    }
    return {};
  }
  Result<Schedules> loaded = DecodeSchedules(*text, definitions, pool);
  if (!loaded) {
    log_.Error("failed to load persisted schedule store", {{"error", loaded.error()}});
    return {};
  }
  log_.Debug("loaded persisted schedule store", {{"num_schedules", loaded->size()}});
  *schedules_.Lock() = *loaded;
  // The map's copy and the returned one share their inventories, so later drops made through a
  // schedule show up in the next write.
  return std::move(*loaded);
}

void ScheduleStore::Set(const snmptype::DeviceID& device, DeviceObjectInventory schedule) {
  schedules_.Lock()->insert_or_assign(device, std::move(schedule));
  Touch();
}

void ScheduleStore::Delete(const snmptype::DeviceID& device) {
  // Deleting an unknown device causes no write.
  if (schedules_.Lock()->erase(device) > 0) Touch();
}

void ScheduleStore::Run(const std::stop_token& stop) {
  base::Duration pause = kLeastPause;
  while (changed_.Pop(stop)) {  // a stop ends waits, but not the taking of a change that is there
    base::SleepWithContext(stop, pause);
    // The write below covers what changed during the pause, so its signal is taken first. If it
    // were taken after the write, a change made during the write could be lost.
    changed_.TryPop();
    const base::Instant start = base::Clock::now();
    if (const Result<> persisted = Persist()) {
      log_.Debug("successfully persisted schedule store");
    } else {
      log_.Error("failed to persist schedule store", {{"error", persisted.error()}});
    }
    // A write of 20 ms gives a pause of 100 + 10 * 20 = 300 ms, which keeps writing below one
    // eleventh of the time.
    pause = kLeastPause + kPauseInWrites * (base::Clock::now() - start);
  }
}

Result<> ScheduleStore::Persist() {
  // Copied under the lock and encoded without it, so Set and Delete do not wait for the disk. The
  // copy shares the inventories, and EncodeSchedules locks each in turn.
  const Schedules schedules = *schedules_.Lock();
  ASSIGN_OR_RETURN(const std::string text, EncodeSchedules(schedules),
                   "error while encoding schedule store");
  RETURN_IF_ERROR(base::ReplaceFile(*filePath_, text, 0600, base::FileMode::Force),
                  "error while creating file {}", base::Quote(*filePath_));
  return {};
}

}  // namespace marrowgate::scheduler
