#pragma once

#include <string_view>

#include "base/error.h"
#include "base/yaml.h"
#include "xstore/age/keys.h"

/// SOPS documents: the keys stay readable, each value is encrypted with one data key, and a MAC
/// covers all values in their order.
namespace marrowgate::sops {

/// The top-level key under which a document keeps its MAC and its wrapped data keys.
inline constexpr std::string_view kMetadataKey = "sops";

/// How every encrypted value begins, the MAC among them.
inline constexpr std::string_view kValuePrefix = "ENC[AES256_GCM,data:";

/// The plain document, without the metadata. The data key must be wrapped for `identity`.
Result<base::Yaml> Decrypt(const base::Yaml& document, const age::Identity& identity);

}  // namespace marrowgate::sops
