#pragma once

#include <string_view>

#include <boost/json/array.hpp>

#include "logger/logger.h"

namespace marrowgate::metrics {

/// The usage report that a metrics page gives: one JSON object for each sample of a few known
/// families. It is empty when nothing applies or the page does not parse, which is logged.
boost::json::array GetMetricsDocuments(std::string_view page, const logger::Logger& log);

}  // namespace marrowgate::metrics
