#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/error.h"

namespace marrowgate::base {

using Environment = std::map<std::string, std::string, std::less<>>;

/// A snapshot of the process environment.
Environment ReadEnvironment();

/// The logical processors available to the process.
int NumCPU();

Result<std::string> HostName();

/// Writes whole and unbuffered, under the one lock that log entries and records share.
Result<> WriteStdout(std::string_view text);

/// A line on standard error after the local date and time, for when there is no logger.
void PrintPlainLine(std::string_view text);

/// Ends the process without running static destructors under the threads that still live.
[[noreturn]] void Exit(int status);

}  // namespace marrowgate::base
