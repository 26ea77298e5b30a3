#pragma once

#include <stop_token>
#include <string_view>

#include "base/app.h"
#include "base/runner.h"
#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "outputs/kafkaproducer/conf.h"

/// Publishes every record as one Kafka message.
namespace marrowgate::kafkaproducer {

/// Returns only when a broker has answered every producer, or with null after `shutdown`.
base::RunnerPtr Build(std::string_view confNamespace, const Conf& conf, base::AppName app,
                      jzdata::OutputStreamManager& streams, std::string_view collectorVersion,
                      metrics::Provider& provider, const logger::Logger& log,
                      const std::stop_token& shutdown);

}  // namespace marrowgate::kafkaproducer
