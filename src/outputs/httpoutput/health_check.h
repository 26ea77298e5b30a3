#pragma once

#include <stop_token>

#include "outputs/httpoutput/conn_manager.h"

namespace marrowgate::httpoutput {

/// Probes one address whenever it is dead, until `stop`. Each address has a task of its own, so
/// that a silent one keeps no other from coming back.
void RunHealthCheck(const Options& options, HttpConnManager& connections,
                    const Connection& connection, const logger::Logger& log,
                    const std::stop_token& stop);

}  // namespace marrowgate::httpoutput
