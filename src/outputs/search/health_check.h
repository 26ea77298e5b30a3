#pragma once

#include "outputs/httpoutput/http_output.h"
#include "outputs/search/cluster.h"

namespace marrowgate::search {

/// A node is healthy while its root answers 200.
httpoutput::HealthCheckManager NewHealthcheckManager(const Cluster& cluster);

}  // namespace marrowgate::search
