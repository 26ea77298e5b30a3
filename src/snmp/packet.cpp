/*
 * Gives a packet its two outward forms, a map with readable names and a JSON text with bare
 * numbers, and turns versions and error statuses into text and versions back again. Both forms
 * first build the list of bindings and then move it into the enclosing object, leaving the packet
 * unchanged. The JSON form sends binding values through a converter of its own, while the map
 * takes them as they are.
 */
#include "snmp/packet.h"

#include <array>

#include "base/json.h"
#include "base/text.h"

namespace marrowgate::snmp {
namespace {

// Tries one kind after another; a value that matches none of them, such as that of a Null binding,
// becomes JSON null.
boost::json::value ToJson(const jzdata::Value& value) {
  if (const auto number = value.AsInt()) return *number;
  if (const auto number = value.AsUint()) return *number;
  if (const auto number = value.AsFloat64()) return *number;
  // By way of its shortest text, so that 0.1 does not become 0.10000000149011612.
  if (const auto number = value.AsFloat32()) {
    return base::ParseFloat(fmt::format("{}", *number)).value_or(*number);
  }
  if (const auto text = value.AsText()) return boost::json::string(*text);
  // JSON strings hold text, so raw bytes travel as Base64: the two bytes of "hi" become "aGk=".
  if (const auto bytes = value.AsBytes()) return boost::json::string(base::EncodeBase64(*bytes));
  return nullptr;
}

}  // namespace

std::string_view String(Version version) {
  return version == Version::V2c ? "2c" : version == Version::V3 ? "3" : "1";
}

Version ParseVersion(std::string_view text) {
  return text == "2c" ? Version::V2c : text == "3" ? Version::V3 : Version::V1;
}

std::string_view String(ErrorStatus status) {
  // Indexed by the status number, so the order must match that of the enum: 5 gives "GenErr".
  static constexpr auto kNames = std::to_array<std::string_view>({
      "NoError",
      "TooBig",
      "NoSuchName",
      "BadValue",
      "ReadOnly",
      "GenErr",
      "NoAccess",
      "WrongType",
      "WrongLength",
      "WrongEncoding",
      "WrongValue",
      "NoCreation",
      "InconsistentValue",
      "ResourceUnavailable",
      "CommitFailed",
      "UndoFailed",
      "AuthorizationError",
      "NotWritable",
      "InconsistentName",
  });
  // A decoded status can be any number up to 255. The 19 names cover 0 to 18, and from 19 on the
  // result is empty.
  const auto code = static_cast<size_t>(status);
  return code < kNames.size() ? kNames[code] : "";
}

// Version and error appear by name here, as in "2c" and "GenErr", and a missing agent address is
// spelled out rather than left empty.
jzdata::Value PacketToMap(const Packet& packet) {
  using jzdata::Value;
  std::vector<Value> bindings;
  for (const VarBind& binding : packet.VarBinds) {
    bindings.push_back(Value::Map({{"OID", binding.OID.String()},
                                   {"Value", binding.Value},
                                   {"Type", static_cast<uint8_t>(binding.Type)}}));
  }
  return Value::Map({
      {"AgentAddress", packet.AgentAddress ? packet.AgentAddress->String() : "<nil>"},
      {"SysUpTime", packet.SysUpTime},
      {"CollectTime", packet.CollectTime},
      {"Community", packet.Community},
      {"Enterprise", packet.Enterprise},
      {"GenericTrap", packet.GenericTrap},
      {"SpecificTrap", packet.SpecificTrap},
      {"Version", String(packet.Version)},
      {"VarBinds", Value::List(std::move(bindings))},
      {"Error", String(packet.Error)},
      {"ErrorIndex", packet.ErrorIndex()},
  });
}

// Differs from the map for the same packet: version 2c is the number 1, GenErr is 5, and a missing
// agent address is an empty string.
Result<std::string> PacketToJson(const Packet& packet) {
  boost::json::array bindings;
  for (const VarBind& binding : packet.VarBinds) {
    bindings.push_back(boost::json::object{{"Value", ToJson(binding.Value)},
                                           {"OID", binding.OID.String()},
                                           {"Type", static_cast<int>(binding.Type)}});
  }
  return base::MarshalJson(boost::json::object{
      {"AgentAddress", packet.AgentAddress ? packet.AgentAddress->String() : ""},
      {"SysUpTime", packet.SysUpTime},
      {"CollectTime", packet.CollectTime},
      {"Community", packet.Community},
      {"Enterprise", packet.Enterprise},
      {"GenericTrap", packet.GenericTrap},
      {"SpecificTrap", packet.SpecificTrap},
      {"Version", static_cast<int>(packet.Version)},
      {"VarBinds", std::move(bindings)},
      {"Error", static_cast<int>(packet.Error)},
      {"ErrorIndex", packet.ErrorIndex()},
  });
}

}  // namespace marrowgate::snmp
