#pragma once

#include <boost/json/value.hpp>

#include "base/error.h"
#include "base/yaml.h"

// The written form of the five kinds of entity.
namespace marrowgate::def {

/// Unknown keys are ignored, and null is an empty entity. An error names the key, never the value.
template <typename Entity>
Result<> FromYaml(const base::Yaml& node, Entity& entity);

/// Of a device or an object. Whatever is empty, zero or false is left out.
template <typename Entity>
boost::json::value ToJson(const Entity& entity);

}  // namespace marrowgate::def
