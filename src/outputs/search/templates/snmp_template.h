#pragma once

#include <string>

#include "base/error.h"
#include "snmp/def/definitions.h"

namespace marrowgate::templates {

/// The body that maps every field which the objects name. It fails if two give one field different
/// types. With `tsds`, numeric attributes are marked as the counters or gauges that they are.
Result<std::string> GenerateSnmpInputComponentTemplate(const def::ById<def::Object>& objects,
                                                       bool tsds);

/// The same for the definitions in a directory.
Result<std::string> ReadSnmpInputComponentTemplate(const std::string& directory, bool tsds);

}  // namespace marrowgate::templates
