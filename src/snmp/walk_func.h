#pragma once

#include <functional>

#include "base/error.h"
#include "snmp/var_bind.h"

namespace marrowgate::snmp {

/// Receives each binding of a walk. Its error ends the walk and becomes the walk's result.
using WalkFunc = std::function<Result<>(const VarBind&)>;

}  // namespace marrowgate::snmp
