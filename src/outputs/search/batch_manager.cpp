/*
 * Decides in which batch a record type travels, how its items are written and to which path they
 * are posted. Without TSDS there is a single kind of strategy, posting to "/_bulk". With TSDS the
 * route table is filtered by input kind and allowed types, and each TSDS batch posts to the path
 * of its own data stream.
 */
#include "outputs/search/batch_manager.h"

#include "outputs/search/bulk_item.h"

namespace marrowgate::search {
namespace {

using base::AppType;
using jzdata::RecordType;

constexpr std::string_view kDefaultBatch = "default";

// Sends one record type of one input kind to a batch. Within one input kind, no two types may
// share a TSDS batch, because the path of the batch is built from the type that comes first.
struct TsdsRoute {
  AppType App;
  RecordType Type;
  std::string_view BatchId;
};

// With TSDS on, a type that is not listed is dropped.
constexpr TsdsRoute kTsdsRoutes[] = {
    {AppType::Flow, RecordType::Flow, "tsds_flow"},
    {AppType::Flow, RecordType::Metric, "tsds_metric"},
    {AppType::Flow, RecordType::Telemetry, kDefaultBatch},
    {AppType::Flow, RecordType::AsPathHop, kDefaultBatch},
    {AppType::Flow, RecordType::IfaHop, kDefaultBatch},
    {AppType::Snmp, RecordType::Metric, "tsds_metric"},
    {AppType::Snmp, RecordType::Telemetry, "tsds_telemetry"},
    {AppType::Trap, RecordType::Metric, "tsds_metric"},
    {AppType::Trap, RecordType::Log, kDefaultBatch},
};

// The cluster and the path are bound when the strategy is made; the address and the body follow
// with each call.
Result<httpclient::Request> BuildHttpRequest(const Cluster& cluster, const std::string& path,
                                             std::string_view address, std::string_view body) {
  ASSIGN_OR_RETURN(httpclient::Request request, cluster.NewRequest("POST", address, path, body),
                   "error while creating a new request");
  return request;
}

}  // namespace

httpoutput::BatchManager NewBatchManager(const Conf& conf, const Cluster& cluster,
                                         const templates::Naming& naming, AppType app,
                                         std::string_view collectorVersion) {
  // Returns before the list is used, so an empty one gives no routes at all.
  if (conf.AllowedRecordTypes.empty()) return {};
  const jzdata::AllowedRecordTypes allowed(conf.AllowedRecordTypes);
  const schemamap::DocumentOptions document{conf.ECSEnable, conf.TimestampPrecision,
                                            conf.TimestampSource, conf.DropFields,
                                            collectorVersion};
  // Captures by reference because it runs only inside this function. What it returns must last
  // longer: `bind_front` stores its own copy of the cluster and the path.
  const auto strategy = [&](bool tsds, std::string path) -> httpoutput::BatchStrategy {
    return {BulkItemEncoder(naming, document, tsds),
            std::bind_front(BuildHttpRequest, cluster, std::move(path))};
  };
  if (!conf.TSDSEnable) return NewDefaultBatchManager(allowed, strategy(false, "/_bulk"));

  httpoutput::BatchManager manager;
  for (const TsdsRoute& route : kTsdsRoutes) {
    if (route.App != app || !allowed.IsAllowed(route.Type)) continue;
    const std::string stream = templates::TsdsName(BuildBaseIndexName(naming, route.Type, app));
    manager.BatchRouter[static_cast<size_t>(route.Type)] = route.BatchId;
    // Several types may lead to the default batch, as telemetry, AS path hops and interface hops
    // do for flows. Only the first `emplace` adds the strategy, and the later ones would be the
    // same, since nothing in it depends on the type.
    manager.BatchStrategies.emplace(
        route.BatchId, route.BatchId == kDefaultBatch
                           ? strategy(false, "/_bulk")
                           : strategy(true, fmt::format("/{}/_bulk", httpclient::Escape(stream))));
  }
  return manager;
}

}  // namespace marrowgate::search
