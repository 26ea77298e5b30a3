#pragma once

#include <span>
#include <stop_token>
#include <string_view>

#include "base/runner.h"
#include "jzdata/streams.h"
#include "logger/logger.h"
#include "metrics/provider.h"
#include "outputs/search/conf.h"
#include "outputs/search/profile.h"

/// Indexes records in a search engine. The folders elasticsearch/ and opensearch/ hold what is
/// particular to each: its settings and its `Profile`.
namespace marrowgate::search {

/// What the program around the output provides.
struct BuildParams {
  std::string_view Namespace;
  std::stop_token ShutdownCtx;
  jzdata::OutputStreamManager& Streams;
  metrics::Provider& Metrics;
  logger::Logger Log;
  std::span<const base::AppType> AppTypes;
  std::string_view CollectorVersion;
};

/// Blocks until the cluster is prepared, however long that takes. A shutdown meanwhile ends the
/// process.
base::RunnerPtr Build(const Profile& profile, const Conf& conf, const BuildParams& params);

}  // namespace marrowgate::search
