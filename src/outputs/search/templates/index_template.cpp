/*
 * Picks the index templates that a set of inputs calls for and has BuildIndexTemplate render them
 * one by one. The kinds are tested in a fixed order, which is also the order of the result. A kind
 * that is given a routing path becomes a time series when TSDS is on; the others stay ordinary
 * indices under the same parameters.
 */
#include "outputs/search/templates/index_template.h"

#include <algorithm>

#include "outputs/search/templates/index_template_body.h"

namespace marrowgate::templates {
namespace {

using base::AppType;
using jzdata::RecordType;

constexpr std::string_view kRoutingKeyPath = "tsds.routing_path.key";

// Rows run from the most to the least significant key, so documents with the same object name,
// address and index lie together, newest first.
constexpr SortRow kTelemetrySort[] = {
    {"snmp.object.name", "snmp.object.name"},
    {"system.ip.addr", "host.ip"},
    {"snmp.object.index", "snmp.object.index"},
    {"@timestamp", "@timestamp", "desc"},
};

constexpr SortRow kFlowSort[] = {
    {"l4.proto.name", "network.transport"},     {"flow.server.as.asn", "server.as.number"},
    {"flow.client.as.asn", "client.as.number"}, {"flow.dst.as.asn", "destination.as.number"},
    {"flow.src.as.asn", "source.as.number"},    {"flow.export.ip.addr", "host.ip"},
    {"flow.server.l4.port.id", "server.port"},  {"flow.server.ip.addr", "server.ip"},
    {"flow.client.ip.addr", "client.ip"},       {"flow.dst.ip.addr", "destination.ip"},
    {"flow.src.ip.addr", "source.ip"},          {"@timestamp", "@timestamp", "desc"},
};

}  // namespace

std::vector<IndexTemplate> MakeIndexTemplates(const jzdata::AllowedRecordTypes& allowed,
                                              std::span<const AppType> inputs,
                                              const IndexTemplateParams& params) {
  const SchemaType schema = params.Naming.Schema;
  const bool tsds = params.TSDSEnable;
  const auto has = [&](AppType input) { return std::ranges::count(inputs, input) > 0; };
  const auto flowSends = [&](RecordType type) {
    return has(AppType::Flow) && allowed.IsAllowed(type);
  };

  std::vector<IndexTemplate> selected;
  const auto add = [&](const IndexKind& kind) {
    selected.push_back(BuildIndexTemplate(kind, params));
  };

  // Option records share the flow index, but have no route to a data stream.
  if (flowSends(RecordType::Flow) || (flowSends(RecordType::FlowOption) && !tsds)) {
    add({RecordType::Flow, AppType::None, FlowSet(schema, tsds), kRoutingKeyPath, kFlowSort});
  }
  if (flowSends(RecordType::Telemetry)) {
    add({RecordType::Telemetry, AppType::Flow, FlowTelemetrySet(schema)});
  }
  if (has(AppType::Snmp)) {
    // `allowed` has no say here: with a filter of "flow", an SNMP input still gets this template
    // and the metric one.
    add({RecordType::Telemetry, AppType::Snmp, SnmpTelemetrySet(schema, tsds), "snmp.object.entity",
         kTelemetrySort});
  }
  if (flowSends(RecordType::AsPathHop) || flowSends(RecordType::IfaHop)) {
    // Both hop types share the base name with "path" in it, so either one is enough and a single
    // template serves both.
    add({RecordType::AsPathHop, AppType::None, PathSet(schema)});
  }
  if ((flowSends(RecordType::Log) || has(AppType::Trap)) && schema == SchemaType::Norix) {
    // Under ECS no log template is built, which leaves a trap input with the metric one alone.
    add({RecordType::Log, AppType::None, LogSet()});
  }
  if (flowSends(RecordType::Metric) || has(AppType::Snmp) || has(AppType::Trap)) {
    add({RecordType::Metric, AppType::None, MetricSet(tsds), kRoutingKeyPath});
  }
  return selected;
}

}  // namespace marrowgate::templates
