/*
 * Runs the queued operations of a device on coroutine workers. Send queues an operation and starts
 * a worker if the pool allows it. A worker takes operations from the front until the queue is
 * empty or the pool has shrunk, then leaves its logger for the next one.
 */
#include "inputs/snmpinput/poller/poller.h"

#include <algorithm>

namespace marrowgate::poller {
namespace {

const Batch* BatchOf(const SnmpOp& op) {
  if (const auto* const get = std::get_if<GetOp>(&op)) return &get->Batch;
  if (const auto* const cancel = std::get_if<CancelOp>(&op)) return &cancel->Batch;
  return nullptr;
}

}  // namespace

Poller::Poller(const Services& services, eventloop::EventLoop& loop, snmptype::DeviceID device,
               size_t poolSize, Reports reports)
    : services_(services),
      loop_(loop),
      device_(std::move(device)),
      log_(services.Log.Named("poller").With({{"device", device_}})),
      reports_(std::move(reports)),
      poolSize_(poolSize) {
  log_.Info("poller running", {{"poolSize", poolSize_}});
}

void Poller::Send(SnmpOp op) {
  const Batch* const batch = BatchOf(op);
  // A refused operation is dropped before it is queued, so it never reaches FinishOp.
  if (batch && !batch->Gate->Admit(batch->Id, batch->Size)) return;
  opStream_.push_back(std::move(op));
  if (working_ < poolSize_) StartWorker();
}

void Poller::SetPoolSize(size_t size) {
  if (size == poolSize_)
    return log_.Debug("ignoring new poolSize; same as current", {{"poolSize", size}});
  if (size < poolSize_)
    log_.Debug("shutting down workers", {{"newSize", size}, {"numRemoved", poolSize_ - size}});
  log_.Info("pool size updated", {{"oldSize", poolSize_}, {"newSize", size}});
  poolSize_ = size;
  // Starts at most one worker for each queued operation: with 3 queued, 2 working and a new size
  // of 4, two start.
  for (size_t queued = opStream_.size(); queued > 0 && working_ < size; --queued) StartWorker();
}

void Poller::StartWorker() {
  if (idleWorkers_.empty()) {
    // With no idle logger, the ids 1 to working_ are all in use, so the next one is free.
    idleWorkers_.push_back(log_.Named("worker").With({{"workerID", working_ + 1}}));
    idleWorkers_.back().Debug("starting worker");
  }
  ++working_;
  eventloop::Spawn(loop_.Io, Work(std::move(idleWorkers_.back()), workers_.Token()));
  idleWorkers_.pop_back();
}

Poller::Task Poller::Work(Logger log, std::stop_token stop) {
  if (stop.stop_requested()) co_return;
  // The count includes this worker: if 4 work and the size drops to 2, two of them leave after
  // their current operation.
  while (!opStream_.empty() && working_ <= poolSize_) {
    const SnmpOp op = std::move(opStream_.front());
    opStream_.pop_front();
    reports_.Room();
    log.Debug("received operation", {{"type", TypeName(op)}});

    if (const auto* const get = std::get_if<GetOp>(&op)) {
      co_await ProcessSnmpGetOp(*get, log, stop);
    } else if (const auto* const walk = std::get_if<WalkOp>(&op)) {
      co_await ProcessSnmpWalkOp(*walk, log);
    } else if (const auto* const check = std::get_if<AuthCheckOp>(&op)) {
      co_await ProcessSnmpAuthCheckOp(*check, log);
    } else {
      ProcessSnmpCancelOp(*BatchOf(op), log);
    }
    // The poller may be destroyed during the wait, so its members must not be touched after a
    // stop.
    if (stop.stop_requested()) co_return;
    if (const Batch* const batch = BatchOf(op)) batch->Gate->FinishOp();
  }
  --working_;
  idleWorkers_.push_back(std::move(log));
}

void Poller::ProcessSnmpCancelOp(const Batch& batch, const Logger& log) const {
  log.Debug("canceling get operation",
            {{"batchId", batch.Id}, {"objectType", batch.Gate->ObjectType()}});
}

}  // namespace marrowgate::poller
