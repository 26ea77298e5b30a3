#pragma once

#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "base/error.h"
#include "base/yaml.h"

// For models that are kept in either YAML or JSON: they read a `Yaml` and write a JSON value.
namespace marrowgate::base {

Yaml JsonToYaml(const boost::json::value& document);

/// The format is YAML for "yml" or "yaml" in any case, and JSON for every other name.
Result<Yaml> ParseDocument(std::string_view text, std::string_view format);
Result<std::string> MarshalDocument(const boost::json::value& document, std::string_view format);

}  // namespace marrowgate::base
