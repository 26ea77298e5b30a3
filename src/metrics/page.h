#pragma once

#include <string_view>
#include <vector>

#include "http/httpserver/message.h"
#include "metrics/registry.h"

// The metrics page, in the Prometheus text format.
namespace marrowgate::metrics {

/// Compressed, if the client takes gzip.
httpserver::Response ServePage(std::vector<MetricFamily> families,
                               const httpserver::Request& request);

/// A family is untyped unless a line declares it a counter or a gauge.
Result<std::vector<MetricFamily>> ParsePage(std::string_view text);

}  // namespace marrowgate::metrics
