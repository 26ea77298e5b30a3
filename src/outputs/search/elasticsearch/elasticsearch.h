/*
 * Binds the shared search output to Elasticsearch: Build hands this engine's Profile and settings
 * to search::Build, which does the work.
 */
#pragma once

#include "outputs/search/output.h"

namespace marrowgate::elasticsearch {

/// The section "output.elasticsearch".
struct Conf : search::Conf {
  conf::Settings Rows();
};

const search::Profile& Profile();

inline base::RunnerPtr Build(const Conf& conf, const search::BuildParams& params) {
  return search::Build(Profile(), conf, params);
}

}  // namespace marrowgate::elasticsearch
