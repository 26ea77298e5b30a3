/*
 * Takes finished bodies from the shared queue, sends each through the retry helper to the next
 * living address and returns the emptied buffer to the batch workers. Run is the loop,
 * AwaitConnection supplies the address and Send reports whether the body arrived. A body that
 * fails after its retries is counted and given up, not queued again.
 */
#include "outputs/httpoutput/conn_worker.h"

#include "base/thread.h"

namespace marrowgate::httpoutput {

ConnWorker::ConnWorker(Engine& engine, HttpConnManager& connections, logger::Logger log,
                       std::stop_token abandon)
    : engine_(engine),
      connections_(connections),
      log_(std::move(log)),
      abandon_(std::move(abandon)),
      retry_(*engine.Options.Retry, log_) {
  log_.Debug("connection worker created");
}

void ConnWorker::Run(const std::stop_token& closing) {
  log_.Debug("connection worker running");
  base::SleepWithContext(closing, engine_.Options.Times.StartDelay);
  while (std::optional<BatchPayload> payload = engine_.Payloads.Pop(abandon_)) {
    log_.Debug("picked up next batch payload", {{"batchId", payload->BatchId}});
    const Connection* connection = AwaitConnection();
    if (!connection) break;
    log_.Debug("received connection", {{"address", connection->Address}});
    if (Send(*payload, *connection)) {
      payload->Records.AddTo(engine_.Metrics.RecordsSent);
      engine_.Metrics.BulkRequests.Inc();
    } else {
      engine_.Metrics.ErroredBulkRequests.Inc();
    }
    payload->Body.Clear();
    // Does not wait for room: a spare buffer is not worth stalling the sender.
    engine_.Spares.TryPush(std::move(payload->Body));
  }
  log_.Debug("shutting down");
}

const Connection* ConnWorker::AwaitConnection() {
  // The first try does not wait, so a lack of living addresses is logged at once, and later tries
  // wait for the configured time.
  base::Duration patience{};
  while (!abandon_.stop_requested()) {
    if (const Connection* next = connections_.NextConnection(abandon_, patience)) return next;
    log_.Info("no alive connections available");
    patience = engine_.Options.Times.NoConnectionSleep;
  }
  return nullptr;
}

bool ConnWorker::Send(const BatchPayload& payload, const Connection& connection) {
  const auto request = payload.Strategy->BuildHttpRequest(connection.Address, payload.Body.View());
  if (!request) {
    // A request that cannot be built says nothing about the address, which stays alive.
    log_.Error(fmt::format("error while building request: {}", request.error()));
    return false;
  }
  const Result<> sent =
      retry_.Do(connection.Client, *request, abandon_).and_then([](const Response& response) {
        return response.FinalErr();
      });
  if (sent) {
    log_.Debug("request succeeded", {{"address", connection.Address}});
    return true;
  }
  log_.Error(fmt::format("error while sending request: {}", sent.error()));
  // Without a health check nothing would revive the address, so it stays in turn despite the
  // failure.
  if (engine_.Options.HealthCheck) {
    connections_.SetAlive(connection, false);
    log_.Info("connection marked as dead", {{"address", connection.Address}});
  }
  return false;
}

}  // namespace marrowgate::httpoutput
