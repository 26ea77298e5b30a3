/*
 * Turns SNMP poll results into records on a fixed number of threads. `Build` settles the
 * configuration and makes the components, or ends the program if either fails; the pool then moves
 * batches from the results queue through `RecordBuilder` to the records queue. The workers share
 * the components and the queues, while each has its own builder and buffers. Shutdown follows the
 * data: the results queue is closed first, the workers drain it, and the records queue closes
 * last.
 */
#include "processors/snmpprocessor/snmp_processor.h"

#include "base/thread.h"
#include "base/time_text.h"
#include "metrics/groups.h"
#include "metrics/queue_gauge.h"
#include "processors/snmpprocessor/record_builder.h"
#include "processors/snmpprocessor/setup.h"

namespace marrowgate::snmpprocessor {
namespace {

using snmptype::SnmpOpGetResult;

class Pool final : public base::Runner {
 public:
  Pool(const jzdata::ProcessorConf& conf, jzdata::Options options,
       std::unique_ptr<Components> components, const Shared& shared, logger::Logger log)
      : size_(conf.PoolSize),
        queueLogInterval_(base::Seconds(conf.RecordQueueLogInterval)),
        options_(std::move(options)),
        components_(std::move(components)),
        shared_(shared),
        metrics_(shared.Metrics),
        log_(std::move(log)) {}

  void Run() override {
    queueGauge_ = metrics::QueueGauge::ForSnmpProcessor(shared_.Records, shared_.Metrics,
                                                        queueLogInterval_, log_);
    for (int64_t i = 0; i < size_; ++i) {
      workers_.push_back(base::StartThread("snmp-processor", [this](auto) { Work(); }));
    }
  }

  // Clearing the vector joins the threads. They do not look at a stop token and leave only once
  // `PopBatch` returns false, so this blocks until the results queue has been closed and drained.
  void Stop() override {
    workers_.clear();
    queueGauge_.reset();
  }

 private:
  void Work() const {
    log_.Info("snmp record processor is running");
    RecordBuilder builder(options_, *components_);
    std::vector<SnmpOpGetResult> results;
    std::vector<jzdata::Record> records;
    while (shared_.Results.PopBatch(results, jzdata::kRecordBatch)) {
      for (const SnmpOpGetResult& result : results) Decode(builder, result, records);
      // `PushBatch` leaves in the vector what it could not hand on, so the size is taken before
      // and after: 10 made and 3 left count as 7.
      const size_t made = records.size();
      shared_.Records.PushBatch(records);
      metrics_.RecordsTotal.Add(static_cast<double>(made - records.size()));
      records.clear();  // any that are left met a closed queue
    }
    log_.Info("shutting down snmp record processor");
  }

  void Decode(RecordBuilder& builder, const SnmpOpGetResult& result,
              std::vector<jzdata::Record>& records) const {
    if (log_.Enabled(logger::Level::Debug)) {
      log_.Debug("received snmp operation get result",
                 {{"ip", result.DeviceID.IP}, {"time", base::FormatRfc3339(result.Time)}});
    }
    if (auto record = builder.ProcessSnmpOperationGetResult(result)) {
      records.push_back(std::move(*record));
    } else {
      logger::CodedError{record.error(), "snmp-processor/process-snmp-operation-get-result-err",
                         "failed to process snmp operation get result"}
          .Log(log_);
      metrics_.RecordsErrTotal.Inc();
    }
  }

  const int64_t size_;
  const base::Duration queueLogInterval_;
  const jzdata::Options options_;
  const std::unique_ptr<Components> components_;
  const Shared shared_;
  const metrics::SnmpProcessorMetrics metrics_;
  const logger::Logger log_;
  std::optional<metrics::QueueGauge> queueGauge_;
  // Declared last and so destroyed first: the threads are joined while the members they use still
  // exist.
  std::vector<std::jthread> workers_;
};

[[noreturn]] void Refuse(const Error& error, const logger::Logger& log) {
  log.Fatal("exiting because of invalid configuration",
            {{"code", "config/invalid"}, {"reason", error}});
}

}  // namespace

base::RunnerPtr Build(jzdata::ProcessorConf conf, bool inputEnabled, const Shared& shared,
                      const logger::Logger& log) {
  // This comes before the check for a processor that is switched off, so an invalid configuration
  // ends the program even then.
  if (const Result<> ready = Setup(conf, log); !ready) Refuse(ready.error(), log);
  if (!conf.Snmp.EnumEnabled && !inputEnabled) return nullptr;

  const logger::Logger named = log.Named("processor");
  jzdata::Options options = jzdata::NewSnmpDataOptions(conf);
  auto components = NewCachedComponents(options, shared.Metrics, shared.CiscoQosCache);
  if (!components) Refuse(components.error(), named);
  named.Debug("snmp processor initialized");
  return std::make_unique<Pool>(conf, std::move(options), std::move(*components), shared, named);
}

}  // namespace marrowgate::snmpprocessor
