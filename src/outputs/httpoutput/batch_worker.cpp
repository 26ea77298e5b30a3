/*
 * Collects encoded records into one body per batch id and queues the finished bodies for the
 * connection workers. Run pops records until the queue is drained or the work abandoned.
 * ReceiveAll, Receive and Add carry each record to its batch, and Flush hands a body on when it
 * overflows, when its deadline passes or at the end. Emptied bodies come back through the engine's
 * spares, so their memory is used again.
 */
#include "outputs/httpoutput/batch_worker.h"

#include <algorithm>
#include <utility>

namespace marrowgate::httpoutput {

HttpBatchWorker::HttpBatchWorker(Engine& engine, logger::Logger log, std::stop_token abandon)
    : engine_(engine), log_(std::move(log)), abandon_(std::move(abandon)) {
  const BatchManager& manager = engine.Options.Batches;
  // routes_ keeps pointers into this vector, so it must not reallocate while the loop fills it.
  batches_.reserve(manager.BatchStrategies.size());
  for (const auto& [id, strategy] : manager.BatchStrategies) {
    batches_.push_back({.Filling = {id, &strategy},
                        .PreprocessRecord = strategy.PreprocessRecord,
                        .Deadline = base::Ticker(engine.Options.FlushInterval),
                        .Log = log_.Named(fmt::format("batchRunner[{}]", id))});
    for (size_t type = 0; type < routes_.size(); ++type) {
      if (manager.BatchRouter[type] == id) routes_[type] = &batches_.back();
    }
  }
}

void HttpBatchWorker::Run(jzdata::RecordQueue& queue) {
  for (const Batch& batch : batches_) batch.Log.Debug("starting");
  std::vector<jzdata::Record> records;
  while (!abandon_.stop_requested()) {
    // Wakes for records, for the nearest deadline or for abandonment. False alone does not mean
    // the end, so Drained decides.
    if (queue.PopBatch(records, jzdata::kRecordBatch, {abandon_, NextDeadline()})) {
      ReceiveAll(records);
    } else if (queue.Drained()) {
      break;
    }
    const base::Instant now = base::Clock::now();
    for (Batch& batch : batches_) {
      if (now < batch.Deadline.Due()) continue;
      // Flush returns early on an empty body without touching the ticker. Were the deadline not
      // advanced here, it would stay in the past and the loop would spin.
      batch.Deadline.Advance(now);
      Flush(batch);
      ReleaseSpare();
    }
  }
  for (Batch& batch : batches_) {
    Flush(batch);
    batch.Log.Debug("stopping");
  }
}

void HttpBatchWorker::ReceiveAll(std::vector<jzdata::Record>& records) {
  RecordCount received;
  for (const jzdata::Record& record : records) received.Increment(record.Type);
  received.AddTo(engine_.Metrics.RecordsReceived);
  for (jzdata::Record& record : records) {
    if (&record != &records.back()) (&record + 1)->Fields.Prefetch();
    if (const Result<> taken = Receive(record); !taken) {
      engine_.Metrics.ErroredRecords.Inc(DataStoreLabel(record.Type));
      log_.Error(taken.error().Message());
    }
    record = {};  // freed while its fields are still in this core's cache
  }
}

Result<> HttpBatchWorker::Receive(jzdata::Record& record) {
  const auto type = static_cast<size_t>(record.Type);
  if (routes_[type]) return Add(*routes_[type], record);
  const BatchId& id = engine_.Options.Batches.BatchRouter[type];
  // An empty id means that the type is dropped on purpose, while an id without a batch is an
  // error.
  if (!id.empty()) return Fail("batch not found for batchId: {}", id);
  log_.Debug(R"(batchId is "" dropping record)");
  return {};
}

// A record's size is known only once it is written, so the one that overflows a body is moved.
Result<> HttpBatchWorker::Add(Batch& batch, jzdata::Record& record) {
  const Options& options = engine_.Options;
  base::Buffer& body = batch.Filling.Body;
  const size_t before = body.Size();
  if (before > 0) body.Append(options.Prefix);
  const size_t start = body.Size();
  if (const Result<> written = batch.PreprocessRecord(record, body); !written) {
    // Cuts back to before the prefix, so a failed record leaves neither a fragment nor a stray
    // separator.
    body.Truncate(before);
    return Wrap(written.error(), "error while preprocessing record");
  }
  body.Append(options.Suffix);
  // With a limit of 100, a body of 90, a one-byte prefix and a record of 15 make 106, so the 15
  // bytes move to a new body and the 90 are flushed. A single record above the limit is kept and
  // sent alone.
  if (before > 0 && std::cmp_greater(body.Size(), options.MaxBytes)) {
    log_.Debug("byte max has been exceeded");
    const std::string overflow(body.View().substr(start));
    body.Truncate(before);
    Flush(batch);
    body.Append(overflow);
  }
  // Counted after a possible flush, so that the record belongs to the body that holds it.
  batch.Filling.Records.Increment(record.Type);
  return {};
}

void HttpBatchWorker::Flush(Batch& batch) {
  BatchPayload& filling = batch.Filling;
  if (filling.Body.Empty()) return;
  const size_t size = filling.Body.Size();
  // Moving copies the id, the strategy pointer and the counts, so the first two remain valid for
  // the next body, but the counts must be zeroed below.
  engine_.Payloads.Push(std::move(filling), abandon_);
  batch.Log.Debug("resetting buffer");
  filling.Records = {};
  filling.Body = engine_.Spares.TryPop().value_or(base::Buffer());
  filling.Body.Reserve(size + size / 8);  // the next is likely as long, and growing means copying
  batch.Log.Debug("resetting ticker");
  batch.Deadline.Reset(engine_.Options.FlushInterval);
  batch.Log.Debug("batchRunner flushed");
}

// A deadline means that the load is light, so what a burst or a stall took is given back.
void HttpBatchWorker::ReleaseSpare() {
  if (std::cmp_greater(engine_.Spares.Size(), engine_.Options.ConnectionWorkers))
    engine_.Spares.TryPop();
}

base::Instant HttpBatchWorker::NextDeadline() const {
  base::Instant next = base::Clock::now() + engine_.Options.FlushInterval;
  for (const Batch& batch : batches_) next = std::min(next, batch.Deadline.Due());
  return next;
}

}  // namespace marrowgate::httpoutput
