#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

// A data set as it is downloaded and kept: plain or gzip, and either of those perhaps in Base64.
namespace marrowgate::grisolet {

Result<std::string> Unpack(std::string_view bytes);

/// Reads and unpacks.
Result<std::string> ReadResource(const std::string& path);

/// Creates the directories on the way. A failure leaves the old file as it was.
Result<> Persist(const std::string& path, std::string_view bytes);

/// Whether the file exists, and was changed less than `interval` ago.
Result<bool> IsFresh(const std::string& path, base::Duration interval);

}  // namespace marrowgate::grisolet
