#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace marrowgate::base {

std::string Gzip(std::string_view data);

/// What to do with a stream that breaks off after its header: fail, or give what it holds.
enum class EarlyEnd : bool { Refuse, Accept };

/// Reads all members of a stream. Fails rather than give more than `maxSize` bytes.
Result<std::string> Gunzip(std::string_view packed, size_t maxSize,
                           EarlyEnd earlyEnd = EarlyEnd::Refuse);

}  // namespace marrowgate::base
