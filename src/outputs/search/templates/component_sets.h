#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outputs/search/templates/index_name.h"

// The catalogue of component templates. A row is a template's name without the prefix.
namespace marrowgate::templates {

/// The rows that one index template is composed of, in order.
using ComponentSet = std::vector<std::string>;

inline constexpr std::string_view kTsdsRow = "tsds-2.5";

/// The one row without a file: its body is made from the SNMP object definitions.
inline constexpr std::string_view kGeneratedRow = "telemetry-norix-snmp_autogen-2.5";

ComponentSet FlowSet(SchemaType schema, bool tsds);
ComponentSet FlowTelemetrySet(SchemaType schema);
ComponentSet SnmpTelemetrySet(SchemaType schema, bool tsds);
ComponentSet PathSet(SchemaType schema);
ComponentSet LogSet();
ComponentSet MetricSet(bool tsds);

/// The name under which a row is installed.
inline std::string ComponentName(std::string_view row) {
  return std::string(kTemplateNamePrefix).append("-").append(row);
}

}  // namespace marrowgate::templates
