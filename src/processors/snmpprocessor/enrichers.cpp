/*
 * Finishes a translated record by running the elements queued in its IEs through lookups and
 * calculations that add further fields. EnrichRecord picks the enricher from each element's code
 * and hands it the field set that the element's Rev selects. The QoS enrichers get their lookup
 * key packed in the element's value: ToValue packs it and ToFetchParams unpacks it, so the two
 * must agree on the order of the four items.
 */
#include "processors/snmpprocessor/enrichers.h"

#include "processors/snmpprocessor/cisco_rtt.h"
#include "processors/snmpprocessor/codes.h"
#include "processors/snmpprocessor/host_cpu.h"
#include "processors/snmpprocessor/system_attributes.h"

namespace marrowgate::snmpprocessor {
namespace {

using ciscoqoscache::CiscoQosCache;
using ciscoqoscache::FetchParams;
using jzdata::RawIE;
using jzdata::RecordFields;

std::optional<FetchParams> ToFetchParams(const jzdata::Value& value) {
  const auto items = value.Items();
  // Only the item count and the address text are required; a number of another kind is read as 0.
  if (items.size() != 4 || !items[0].AsText()) return std::nullopt;
  const auto port = static_cast<uint16_t>(items[1].AsUint().value_or(0));
  return FetchParams{{std::string(*items[0].AsText()), port},
                     items[2].AsInt().value_or(0),
                     items[3].AsInt().value_or(0)};
}

void SetUnlessEmpty(RecordFields& target, jzdata::FieldName name, const std::string& text) {
  if (!text.empty()) target.Set(name, text);
}

void ciscoQosPolicy(const RawIE& ie, RecordFields& target, const CiscoQosCache& cache) {
  const auto params = ToFetchParams(ie.Value);
  // Without parameters the cache is not asked, and without details no field is written.
  const auto details = params ? cache.FetchQosDetails(*params) : std::nullopt;
  if (!details) return;
  SetUnlessEmpty(target, "cisco.cbQosPolicyMapName"_field, details->CbQosPolicyMapName);
  SetUnlessEmpty(target, "cisco.cbQosCMName"_field, details->CbQosCMName);
  SetUnlessEmpty(target, "cisco.cbQosMatchStmtName"_field, details->CbQosMatchStmtName);
}

void ciscoQosIfName(const RawIE& ie, RecordFields& target, const CiscoQosCache& cache) {
  if (const auto params = ToFetchParams(ie.Value)) {
    SetUnlessEmpty(target, "netif.name"_field, cache.FetchIfName(*params));
  }
}

void ipAddr(const RawIE& ie, RecordFields& target, const Components& components) {
  const auto address = ie.Value.AsAddress();
  // Only the "system" element is looked up, and not when its address equals a default-constructed
  // one.
  if (ie.Name != "system"_field || !address || address->Unmapped() == base::IPAddress()) return;
  // EnrichIPaddr is used unchecked. NewCachedComponents leaves it null when enrichment is off, so
  // EnrichRecord may run only when it is on, as RecordBuilder sees to.
  SetSystemAttributes(*address, *components.EnrichIPaddr->Fetch(*address), target);
}

}  // namespace

void EnrichRecord(jzdata::DecodedRecord& decoded, const Components& components,
                  const jzdata::Options& options) {
  // Elements are handled in the order they were queued, so an enricher sees the fields written by
  // those before it.
  for (const RawIE& ie : decoded.IEs) {
    RecordFields& target = decoded.Record.Select(ie.Rev);
    switch (ie.Enrich) {
      case kEnrichCiscoQosPolicy: ciscoQosPolicy(ie, target, components.CiscoQosCache); break;
      case kEnrichCiscoQosIfName: ciscoQosIfName(ie, target, components.CiscoQosCache); break;
      case kEnrichIpAddr: ipAddr(ie, target, components); break;
      case kEnrichSflowHostCpu: sflowHostCpu(target, options); break;
      case kEnrichRttTargetAddress: ciscoRttMonTargetAddress(ie, target); break;
      case kEnrichRttTicks: ciscoTicksRttMonEchoAdminPrecision(ie, target); break;
      case kEnrichRttTicksWithHigh: ciscoTicksRttMonEchoAdminPrecisionWithHigh(ie, target); break;
      default: break;
    }
  }
}

jzdata::Value ToValue(const FetchParams& params) {
  return jzdata::Value::List({params.DeviceId.IP, params.DeviceId.Port, params.CbQosPolicyIndex,
                              params.CbQosObjectsIndex});
}

}  // namespace marrowgate::snmpprocessor
