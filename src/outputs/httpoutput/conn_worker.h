#pragma once

#include <stop_token>

#include "outputs/httpoutput/conn_manager.h"
#include "outputs/httpoutput/engine.h"
#include "outputs/httpoutput/http_retry.h"

namespace marrowgate::httpoutput {

/// Sends finished bodies, one at a time, each to the next address that is alive.
class ConnWorker {
 public:
  /// `abandon` ends its waits and its request, at the cost of the body that it holds.
  ConnWorker(Engine& engine, HttpConnManager& connections, logger::Logger log,
             std::stop_token abandon);

  /// Returns when the queue of bodies is closed and empty. `closing` cuts the start delay short.
  void Run(const std::stop_token& closing);

 private:
  const Connection* AwaitConnection();
  bool Send(const BatchPayload& payload, const Connection& connection);

  Engine& engine_;
  HttpConnManager& connections_;
  const logger::Logger log_;
  const std::stop_token abandon_;
  HTTPRetry retry_;
};

}  // namespace marrowgate::httpoutput
