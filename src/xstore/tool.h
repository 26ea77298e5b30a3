#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/process.h"

// Running the sops tool.
namespace marrowgate::xstore {

struct BashOpts {
  base::Environment EnvVars;  ///< the child's whole environment; if empty, it inherits ours
  std::string Input;
};

/// Runs a tool from PATH to its end, with no shell between and its output discarded.
Result<> Bash(const std::string& tool, std::vector<std::string> arguments,
              const BashOpts& opts = {});

/// Whether the error is, or wraps, the exit status 127 of a tool that was not found.
bool IsMissingTool(const Error& error);

/// Says so behind the message if the error is that of a missing tool.
Error ExplainMissingSops(const Error& error);

/// The environment without the three variables that give the tool its age keys, plus `added`.
base::Environment BaseEnvVars(base::Environment added = {});

}  // namespace marrowgate::xstore
