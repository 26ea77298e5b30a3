/*
 * Turns a serialized protobuf message into a map of plain structs under the message's own keys, so
 * callers need not handle protobuf types.
 */
#include "enrich/grisolet/threat_types.h"

#include <grisolet/threat.pb.h>

namespace marrowgate::grisolet {

Result<ThreatTypes> DecodeThreatTypes(std::string_view bytes) {
  ::grisolet::ThreatCollection message;
  if (!message.ParseFromString(std::string(bytes)))
    return Fail("cannot parse invalid wire-format data");
  ThreatTypes types;
  for (const auto& [key, from] : message.collection()) {
    ThreatType& type = types[key];
    type.Name = from.name();
    // Without these checks an absent part would read as an empty name instead of no value.
    if (from.has_matrix()) type.Matrix = from.matrix().name();
    if (from.has_tactic()) type.Tactic = from.tactic().name();
    if (from.has_technique()) type.Technique = from.technique().name();
    if (from.has_sub_technique()) type.SubTechnique = from.sub_technique().name();
  }
  return types;
}

}  // namespace marrowgate::grisolet
