#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

// BIP 173. The prefix is the human-readable part, and its case is that of the whole text.
namespace marrowgate::age {

std::string EncodeBech32(std::string_view prefix, std::string_view bytes);

/// Errors never quote the text, which may be a secret key.
Result<std::string> DecodeBech32(std::string_view prefix, std::string_view text);

}  // namespace marrowgate::age
