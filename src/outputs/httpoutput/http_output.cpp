/*
 * Moves records from the queue through batch workers into finished bodies, and from there through
 * connection workers to the addresses. NewHttpOutput checks the options and builds the runner,
 * whose Run starts the threads and returns. The threads share one engine and one set of
 * connections. Stop winds the stages down in the order the data takes, while destruction breaks
 * them off.
 */
#include "outputs/httpoutput/http_output.h"

#include "base/text.h"
#include "outputs/httpoutput/batch_worker.h"
#include "outputs/httpoutput/conn_worker.h"
#include "outputs/httpoutput/health_check.h"

namespace marrowgate::httpoutput {
namespace {

class HttpOutput final : public base::Runner {
 public:
  HttpOutput(const Options& options, std::shared_ptr<jzdata::RecordQueue> records,
             metrics::Provider& provider, logger::Logger log)
      : log_(std::move(log)),
        managerLog_(log_.Named("http_connection_manager")),
        records_(std::move(records)),
        engine_{options, {provider, options.Namespace, options.Name}},
        connections_(engine_.Options, managerLog_) {}

  // After this the members go in reverse order, so the jthreads stop and join their workers while
  // `connections_` and `engine_` still exist. The threads must therefore stay declared last.
  ~HttpOutput() override { closing_.request_stop(); }

  void Run() override {
    StartBatchWorkers();
    StartConnWorkers();
    if (engine_.Options.HealthCheck) StartHealthChecks();
    managerLog_.Debug("running");
  }

  void Stop() override {
    closing_.request_stop();
    // A plain join lets the workers finish the closed queue. With clear() alone, the jthread
    // destructors would request a stop first, and records would be abandoned.
    for (std::jthread& worker : batchWorkers_) worker.join();
    batchWorkers_.clear();
    // Closed only when no batch worker is left to add a body.
    engine_.Payloads.Close();
    for (std::jthread& worker : connWorkers_) worker.join();
    connWorkers_.clear();
    // Probes end last, because a connection worker that still holds a body may need one to bring
    // an address back.
    healthChecks_.clear();
  }

 private:
  void StartBatchWorkers() {
    const logger::Logger poolLog = log_.Named("http_batch_worker_pool");
    for (int64_t i = 0; i < engine_.Options.BatchWorkers; ++i) {
      const logger::Logger log = poolLog.Named(fmt::format("http_batch_worker[{}]", i));
      // `log` is copied, since the loop's own may be gone before the thread ends.
      batchWorkers_.push_back(base::StartThread("http-batch", [this, log](std::stop_token stop) {
        HttpBatchWorker(engine_, log, std::move(stop)).Run(*records_);
      }));
    }
  }

  void StartConnWorkers() {
    const int64_t count = engine_.Options.ConnectionWorkers;
    managerLog_.Info("spawning workers", {{"count", count}});
    for (int64_t i = 0; i < count; ++i) {
      const logger::Logger log = managerLog_.Named(fmt::format("connection_worker[{}]", i));
      connWorkers_.push_back(base::StartThread("http-send", [this, log](std::stop_token stop) {
        ConnWorker(engine_, connections_, log, std::move(stop)).Run(closing_.get_token());
      }));
    }
    managerLog_.Debug("workers successfully spawned", {{"count", count}});
  }

  void StartHealthChecks() {
    for (const Connection& connection : connections_.All()) {
      // The capture refers to the manager's own element, not to the loop variable, so elements of
      // All() must stay in place while the threads run.
      healthChecks_.push_back(base::StartThread("http-health", [&](const std::stop_token& stop) {
        RunHealthCheck(engine_.Options, connections_, connection, log_, stop);
      }));
    }
  }

  const logger::Logger log_;
  const logger::Logger managerLog_;
  const std::shared_ptr<jzdata::RecordQueue> records_;
  // Must precede `connections_`, which is built from its Options.
  Engine engine_;
  HttpConnManager connections_;
  std::stop_source closing_;
  std::vector<std::jthread> healthChecks_;
  std::vector<std::jthread> connWorkers_;
  std::vector<std::jthread> batchWorkers_;
};

}  // namespace

BatchManager NewDefaultBatchManager(const jzdata::AllowedRecordTypes& allowed,
                                    BatchStrategy strategy) {
  const BatchId id = "default";
  BatchManager manager{.BatchStrategies = {{id, std::move(strategy)}}};
  // Types that are not allowed keep the empty id: for "flow,ifa_hop" two entries become "default".
  for (size_t type = 0; type < jzdata::kRecordTypeCount; ++type) {
    if (allowed.IsAllowed(static_cast<jzdata::RecordType>(type))) manager.BatchRouter[type] = id;
  }
  return manager;
}

base::RunnerPtr NewHttpOutput(const Options& options, std::shared_ptr<jzdata::RecordQueue> records,
                              metrics::Provider& provider, const logger::Logger& log) {
  const logger::Logger named = log.Named(
      fmt::format("{}_output[{}]", base::Replace(options.Name, '_', '-'), options.Namespace));
  if (options.FlushInterval <= base::Duration::zero()) {
    named.Fatal("exiting because of invalid configuration",
                {{"code", "config/invalid"}, {"reason", "the batch deadline must be positive"}});
  }
  return std::make_unique<HttpOutput>(options, std::move(records), provider, named);
}

}  // namespace marrowgate::httpoutput
