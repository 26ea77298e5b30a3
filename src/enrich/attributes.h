#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/yaml.h"
#include "jzdata/record_fields.h"

namespace marrowgate::enrich {

/// What is known of one thing, by field name.
using Attributes = jzdata::RecordFields;

/// Attributes that a cache and its callers share, and nobody changes. Never null. Hold one that a
/// cache gave only for the record at hand: meanwhile it keeps that cache's old answers alive.
using Answer = std::shared_ptr<const Attributes>;

/// Copies, so that an answer that lives for hours holds no spare capacity.
inline Answer Share(const Attributes& attributes) {
  return std::make_shared<const Attributes>(attributes);
}

/// "as.asn", "as.org" and "as.label" of an autonomous system; nothing for the number 0.
Attributes AsAttributes(uint64_t number, std::string_view org);

/// A value of a user's file. Integers are signed where they fit, and every sequence is a `List`.
jzdata::Value ValueFromYaml(const base::Yaml& node);

/// In the answer for an address, every map is a user's value by context ("system", "endpoint" or
/// "other"). This gives its value for one context, or null; any other value holds in all of them.
const jzdata::Value* InContext(const jzdata::Value& value, std::string_view context);

}  // namespace marrowgate::enrich
