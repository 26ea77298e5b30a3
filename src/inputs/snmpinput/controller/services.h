/*
 * Gathers the loggers, the record pool, the counters, the schedule store and the settings that the
 * devices draw on. Members are initialised in the order of declaration and build on earlier ones,
 * so Options and Log must stay at the top.
 */
#pragma once

#include "inputs/snmpinput/controller/controller.h"
#include "inputs/snmpinput/opmanager/poll_worker_registry.h"
#include "inputs/snmpinput/scheduler/schedule.h"
#include "inputs/snmpinput/scheduler/schedule_store.h"

namespace marrowgate::controller {

/// What the devices of all loops share. Every member is safe from any thread.
struct Services {
  Services(const controller::Options& options, const logger::Logger& log)
      : Options(options), Log(log.Named("controller")) {}

  // Refers to the options that the controller owns, which must outlive this struct.
  const controller::Options& Options;
  const logger::Logger Log;
  const logger::Logger AvailabilityLog = Log.Named("availability");
  const logger::Logger DiscoveryLog = Log.Named("device_discover");
  const logger::Logger OpManagerLog = Log.Named("opmanager");
  const logger::Logger SchedulerLog = Log.Named("scheduler");

  inventory::RecordPool Pool;
  opmanager::PollWorkerRegistry PollWorkerRegistry{Options.PollWorkerPoolSize, OpManagerLog};
  scheduler::ScheduleCounter ScheduleCounter{Options.Metrics, SchedulerLog};
  scheduler::ScheduleStore ScheduleStore{Options.PersistDirectory, SchedulerLog};

  const poller::Services Poller{OpManagerLog, Options.PollerOpStreamMaxSize, Options.ErrorHandling,
                                Options.Metrics, Options.CiscoQosCache};
  // Takes ScheduleCounter and Pool, so it has to be declared after both. Moving it up would hand
  // over members that are not yet constructed.
  const scheduler::Services Scheduler{SchedulerLog, OpManagerLog.Named("batches").Named("batch"),
                                      ScheduleCounter, Pool};
};

}  // namespace marrowgate::controller
