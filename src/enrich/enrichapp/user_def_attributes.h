#pragma once

#include <map>
#include <string>

#include "base/error.h"
#include "base/yaml.h"
#include "enrich/attributes.h"

namespace marrowgate::enrichapp {

using Applications = std::map<std::string, enrich::Attributes, std::less<>>;

/// Reads a mapping whose values are applications as users write them: `name`, `category`,
/// `subcategory`, and `metadata`, whose entries win over those three.
Result<Applications> ReadApplications(const base::Yaml& mapping);

}  // namespace marrowgate::enrichapp
