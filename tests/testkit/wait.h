#pragma once

#include <chrono>
#include <functional>

namespace marrowgate::testkit {

/// Long enough for a sanitized build on a busy machine. A passing test never waits it out.
inline constexpr std::chrono::seconds kPatience(60);

/// Returns true as soon as `condition` holds, or false when `limit` has passed.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = kPatience);

}  // namespace marrowgate::testkit
