#pragma once

#include <string_view>

#include "enrich/attributes.h"
#include "enrich/grisolet/options.h"
#include "enrich/grisolet/threat_types.h"
#include "enrich/ipdb/attrs.h"

namespace marrowgate::grisolet {

/// The record fields for an address, from the attributes that the database has for it. Each field
/// is a list, but for those of the autonomous system when the precision is exact.
enrich::Attributes MapAttrs(std::string_view ip, const ipdb::IntelligenceDB::Attrs& attrs,
                            const ThreatTypes& threatTypes, AsPrefixPrecision precision);

}  // namespace marrowgate::grisolet
