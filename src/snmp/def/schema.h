#pragma once

#include <string_view>

#include <boost/json/value.hpp>

#include "base/error.h"

namespace marrowgate::def {

/// Checks the JSON form of an entity against "schemas/device.json" or "schemas/object.json".
/// The error names the first place and rule that fail, and never a value, which may be a secret.
Result<> CheckSchema(boost::json::value entity, std::string_view schemaName);

}  // namespace marrowgate::def
