#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "logger/logger.h"

namespace marrowgate::enrich {

/// Logs `prefix` followed by `key.String()`, which is made only if the entry is wanted.
void DebugKey(const logger::Logger& log, std::string_view prefix, const auto& key,
              std::source_location where = std::source_location::current()) {
  if (log.Enabled(logger::Level::Debug)) log.Debug(std::string(prefix) + key.String(), {}, where);
}

}  // namespace marrowgate::enrich
