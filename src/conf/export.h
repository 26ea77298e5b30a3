#pragma once

#include <functional>

#include "base/error.h"
#include "base/yaml.h"

namespace marrowgate::conf {

/// What becomes of a variable that is set, but to nothing. Any other that is set is always kept.
enum class EmptyVariable : bool { Keep, Replace };

/// Removes the variables that an export set. No other thread may run any more.
using UndoExport = std::function<void()>;

/// Puts the entries of a flat mapping into the process environment: all of them, or on failure
/// none. No other thread may run yet.
Result<UndoExport> ExportToEnvironment(const base::Yaml& document, EmptyVariable empty);

}  // namespace marrowgate::conf
