/*
 * Probes one address for as long as the output runs and marks it alive once a probe succeeds. It
 * never marks one dead: that is left to the connection workers, whose failed sends make the next
 * round probe again.
 */
#include "outputs/httpoutput/health_check.h"

#include "base/thread.h"

namespace marrowgate::httpoutput {
namespace {

bool Probe(const HealthCheckManager& manager, const Connection& connection,
           const logger::Logger& log, const std::stop_token& stop) {
  const logger::Field address("address", connection.Address);
  log.Info("attempting healthcheck", {address});
  const Result<httpclient::Request> request = manager.BuildHealthCheck(connection.Address);
  if (!request) {
    log.Error("error while building healthcheck request", {{"error", request.error()}});
    return false;
  }
  const Result<> health = manager.ResolveHealthCheck(connection.Client.Do(*request, stop));
  if (health) {
    log.Info("healthcheck success; connection is available", {address});
  } else if (!stop.stop_requested()) {
    log.Error("healthcheck failed; connection is unavailable",
              {address, {"error", health.error()}});
  }
  return health.has_value();
}

}  // namespace

void RunHealthCheck(const Options& options, HttpConnManager& connections,
                    const Connection& connection, const logger::Logger& log,
                    const std::stop_token& stop) {
  const base::Duration pause = options.Times.HealthCheckSleep;
  log.Debug("starting healthcheck runner");
  // Addresses start dead when there is a health check, so the first probe comes before any sleep.
  do {
    // A living address is not probed, which spares it needless requests.
    if (!connections.IsAlive(connection) && Probe(*options.HealthCheck, connection, log, stop)) {
      connections.SetAlive(connection, true);
    }
    log.Debug("sleeping", {{"duration", pause / std::chrono::milliseconds(1)}});
  } while (base::SleepWithContext(stop, pause));
  log.Debug("stopping healthcheck runner");
}

}  // namespace marrowgate::httpoutput
