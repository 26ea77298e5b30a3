#pragma once

#include <string_view>

#include "base/app.h"

namespace marrowgate::shell {

/// The whole of `main`, for every program of the suite. `version` is empty if the build set none.
[[noreturn]] void Main(base::AppName app, std::string_view version, int argc, char** argv);

}  // namespace marrowgate::shell
