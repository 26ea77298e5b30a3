#pragma once

#include <functional>

namespace marrowgate::shell {

/// Makes SIGINT and SIGTERM wait for `WaitForShutdownSignal`, and ignores SIGPIPE. Threads inherit
/// this, so it comes before the first of them.
void HoldSignals();

/// Waits for a signal and calls `drain`. Ends the process with status 0 when that returns, when 120
/// seconds have passed, or at a second signal.
[[noreturn]] void WaitForShutdownSignal(const std::function<void()>& drain);

}  // namespace marrowgate::shell
