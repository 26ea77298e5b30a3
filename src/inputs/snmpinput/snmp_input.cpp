/*
 * Builds the SNMP input: it reads the definitions, compares them with the persisted ones, polls
 * through a controller and answers requests for new definitions. New loads the definitions before
 * it hands out the runner, so Run finds a store to pass on. The controller and the apply thread
 * work on the one store behind definitionStore_, whose contents are swapped while the pointer
 * stays the same. Run starts the controller before the thread, and Stop ends them in the opposite
 * order.
 */
#include "inputs/snmpinput/snmp_input.h"

#include <algorithm>
#include <optional>

#include "base/process.h"
#include "base/thread.h"
#include "inputs/snmpinput/controller/controller.h"

namespace marrowgate::snmpinput {
namespace {

using definitionstore::DefinitionStore;

// A negative setting counts as 0, since the cast alone would turn -1 into the largest size_t.
size_t Capacity(int64_t setting) { return static_cast<size_t>(std::max<int64_t>(setting, 0)); }

class Snmp final : public base::Runner {
 public:
  Snmp(const Conf& conf, const Links& links, const logger::Logger& log)
      : conf_(conf), links_(links), log_(log.Named("snmp")), metrics_(links.Metrics) {}

  Result<> LoadDefinitions() {
    ASSIGN_OR_RETURN(definitionStore_, DefinitionStore::New(conf_.Definitions, log_),
                     "failed reading definitions");
    if (!conf_.PersistEnable) return {};
    // Must come before Persist below, which writes to the directory that the last run's store is
    // read from.
    ASSIGN_OR_RETURN(const auto persisted, DefinitionStore::Load(conf_.PersistDirectoryPath),
                     "failed loading persisted definition store");
    if (persisted) {
      log_.Debug("loaded persisted definition store from disk");
      // Stays nullopt without a persisted store, which differs from an empty list of changes.
      changesSinceLastRun_ = persisted->Diff(*definitionStore_, true);
      for (const snmptype::ControlSignal& signal : *changesSinceLastRun_) {
        log_.Debug("sending control signal for device",
                   {{"device", signal.DeviceID}, {"type", String(signal.Type)}});
      }
    }
    RETURN_IF_ERROR(definitionStore_->Persist(conf_.PersistDirectoryPath),
                    "failed persisting definition store");
    return {};
  }

  void Run() override {
    controller_.emplace(ControllerOptions(), log_);
    applier_ = base::StartThread("snmp-apply", [this](std::stop_token stop) {
      while (auto request = links_.ApplyDefinitions.Pop(stop))
        request->Answer.set_value(ApplyDefinitions(request->Force, stop));
    });
  }

  void Stop() override {
    // Assigning an empty jthread requests a stop and joins, so no update is under way when the
    // controller goes. A second Stop finds both empty.
    applier_ = {};
    controller_.reset();
  }

 private:
  controller::Options ControllerOptions() {
    // A pool size below 1 becomes four workers per CPU, so 32 on 8 CPUs. The changes are moved
    // out, not copied.
    return {
        .DefinitionStore = *definitionStore_,
        .ControlSignals = links_.ControlSignals,
        .Results = links_.Results,
        .Metrics = metrics_,
        .CiscoQosCache = links_.CiscoQosCache,
        .DeviceOpStreamsSize = Capacity(conf_.DeviceOpStreamsSize),
        .PollerOpStreamMaxSize = Capacity(conf_.PollerOpStreamMaxSize),
        .PollWorkerPoolSize =
            conf_.PollerWorkerPoolSize < 1 ? 4 * base::NumCPU() : conf_.PollerWorkerPoolSize,
        .ErrorHandling = inventory::ParseErrorHandlingMethod(conf_.PollerErrorHandling),
        .PersistDirectory =
            conf_.PersistEnable ? std::optional(conf_.PersistDirectoryPath) : std::nullopt,
        .ChangesSinceLastRun = std::move(changesSinceLastRun_),
    };
  }

  Result<> ApplyDefinitions(bool force, const std::stop_token& stop) {
    const auto next = DefinitionStore::New(conf_.Definitions, log_);
    if (!next) return Refuse("failed reading definition files", next.error());
    if (conf_.PersistEnable) {
      if (const Result<> persisted = (*next)->Persist(conf_.PersistDirectoryPath); !persisted)
        return Refuse("failed persisting new definition store", persisted.error());
    }
    // Diff needs the old contents, which Swap replaces, and the signals go out after the swap so
    // that they do not run ahead of the definitions they speak of. A refusal above leaves the old
    // store in use.
    std::vector<snmptype::ControlSignal> signals = definitionStore_->Diff(**next, force);
    definitionStore_->Swap(**next);
    if (!links_.ControlSignals.PushBatch(signals, stop)) return Fail("shutting down");
    return {};
  }

  Failure Refuse(std::string_view message, const Error& cause) const {
    log_.Error(message, {{"error", cause}});
    return Fail(cause.Wrapped(message));
  }

  const Conf conf_;
  const Links links_;
  const logger::Logger log_;
  metrics::SnmpInputMetrics metrics_;
  DefinitionStore::Ptr definitionStore_;
  std::optional<std::vector<snmptype::ControlSignal>> changesSinceLastRun_;
  // Declared after the store it refers to, and so destroyed before it.
  std::optional<controller::Controller> controller_;
  std::jthread applier_;
};

}  // namespace

Result<base::RunnerPtr> New(const Conf& conf, const Links& links, const logger::Logger& log) {
  auto input = std::make_unique<Snmp>(conf, links, log);
  RETURN_IF_ERROR(input->LoadDefinitions());
  return input;
}

base::RunnerPtr Build(const Conf& conf, const Links& links, const logger::Logger& log) {
  if (!conf.Enable) return nullptr;
  Result<base::RunnerPtr> input = New(conf, links, log);
  if (!input) log.Panic("failed to initialize snmp input", {{"error", input.error()}});
  log.Named("snmp").Info("instance created");
  return std::move(*input);
}

}  // namespace marrowgate::snmpinput
