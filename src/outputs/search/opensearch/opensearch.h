/*
 * Binds the OpenSearch settings and profile to the shared search output, so that building one is a
 * single forwarding call.
 */
#pragma once

#include "outputs/search/output.h"

namespace marrowgate::opensearch {

/// The section "output.opensearch".
struct Conf : search::Conf {
  conf::Settings Rows();
};

const search::Profile& Profile();

inline base::RunnerPtr Build(const Conf& conf, const search::BuildParams& params) {
  return search::Build(Profile(), conf, params);
}

}  // namespace marrowgate::opensearch
