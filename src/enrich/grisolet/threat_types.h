#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.h"

namespace marrowgate::grisolet {

/// A kind of threat, and its place in the MITRE ATT&CK matrix.
struct ThreatType {
  std::string Name;
  std::optional<std::string> Matrix;
  std::optional<std::string> Tactic;
  std::optional<std::string> Technique;
  std::optional<std::string> SubTechnique;
};

/// By a threat event's `ThreatTypeName`.
using ThreatTypes = std::unordered_map<std::string, ThreatType>;

/// Reads the message `ThreatCollection` of grisolet/threat.proto.
Result<ThreatTypes> DecodeThreatTypes(std::string_view bytes);

}  // namespace marrowgate::grisolet
