#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/app.h"
#include "http/httpserver/server.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "shell/api/conf.h"
#include "snmp/snmptype/control.h"

namespace marrowgate::api {

/// What the routes act on. All of it must outlive the server.
struct Services {
  base::AppName App;
  logger::Logger Logger;
  const std::atomic<bool>& Ready;
  metrics::Provider& Metrics;
  snmptype::ApplyDefinitionsQueue& ApplyDefinitions;
  snmptype::ControlSignalQueue& ControlSignals;
  std::vector<std::string> PrivateKeyFiles;                ///< which no support bundle may hold
  base::Duration InputTimeout = std::chrono::seconds(30);  ///< for the SNMP input to respond
};

/// Serves the API until the result is destroyed.
Result<std::unique_ptr<httpserver::Server>> RunHTTPServer(const Conf& conf, Services services);

}  // namespace marrowgate::api
