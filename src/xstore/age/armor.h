#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace marrowgate::age {

inline constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view kArmorEnd = "-----END AGE ENCRYPTED FILE-----";

/// The binary file inside the strict PEM form of RFC 7468.
Result<std::string> Dearmor(std::string_view text);

}  // namespace marrowgate::age
