#pragma once

#include <string_view>

#include "outputs/httpoutput/http_output.h"
#include "outputs/search/cluster.h"
#include "outputs/search/conf.h"
#include "outputs/search/templates/index_name.h"

namespace marrowgate::search {

/// Routes the allowed record types to the batch "default", or with TSDS on to the data streams of
/// the input kind `app`. Unlike other outputs, this one takes nothing under an empty list of types.
httpoutput::BatchManager NewBatchManager(const Conf& conf, const Cluster& cluster,
                                         const templates::Naming& naming, base::AppType app,
                                         std::string_view collectorVersion);

}  // namespace marrowgate::search
