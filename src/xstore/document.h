#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/yaml.h"
#include "xstore/enums.h"

// Both formats are carried in the YAML tree, which keeps the order of keys.
namespace marrowgate::xstore {

Result<base::Yaml> ParseDocument(std::string_view text, StoreFormat format);

/// Compact JSON, or YAML in block style.
Result<std::string> EmitDocument(const base::Yaml& document, StoreFormat format);

/// `identity` is the text of an age private key.
Result<base::Yaml> DecryptSopsDocument(std::string_view text, StoreFormat format,
                                       std::string_view identity);

}  // namespace marrowgate::xstore
