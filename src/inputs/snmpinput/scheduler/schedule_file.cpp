/*
 * Turns the schedules of all devices into one JSON document and back. Encoding puts each object
 * into a table, and instances become runs of index strings that name their object by its position
 * there. Decoding checks the version and the salt, rebuilds the table, and then matches each
 * schedule against the current definitions before it makes the instances through the record pool.
 * A schedule without a match is skipped, but an error in a part that is decoded fails the whole
 * document.
 */
#include "inputs/snmpinput/scheduler/schedule_file.h"

#include <exception>
#include <set>
#include <vector>

#include <boost/json/value_to.hpp>

#include "base/json.h"
#include "inputs/snmpinput/definitionstore/salt.h"

namespace marrowgate::scheduler {
namespace {

namespace json = boost::json;
using definitionstore::Salt;
using snmptype::PolledObject;
using snmptype::PolledObjectPtr;

// Decode accepts this number alone, so a change of layout that breaks old files needs a new one.
constexpr int64_t kFormatVersion = 1;

// Each field is led by its length, which keeps the borders between fields clear: "ab" and "c" give
// "2:ab1:c", while "a" and "bc" give "1:a2:bc". Plainly joined, both would be "abc". The choice
// and order of the fields must stay the same, or the digests in existing files no longer match and
// their schedules are left out.
std::string CredentialDigest(const snmp::ClientOpts& opts, const Salt& salt) {
  const snmp::V3Credential& user = opts.V3Credential;
  std::string whole;
  for (const std::string_view piece : std::initializer_list<std::string_view>{
           String(opts.Version), opts.Community, user.AuthoritativeEngineID, user.Username,
           user.AuthenticationProtocol, user.AuthenticationPassphrase, user.PrivacyProtocol,
           user.PrivacyPassphrase, user.SecretKey, user.PrivacyKey}) {
    whole += fmt::format("{}:{}", piece.size(), piece);
  }
  return salt.Digest(whole);
}

json::object EncodeObject(const PolledObject& object) {
  json::array index;
  for (const def::ObjectIndex& part : object.IndexDef) {
    index.push_back(json::object{
        {"type", part.Type}, {"oid", part.Oid}, {"name", part.Name}, {"syntax", part.Syntax}});
  }
  json::array attributes;
  for (const snmptype::PolledAttribute& attribute : object.Attributes) {
    // The rediscovery method is stored as its number, so renumbering that enum would change the
    // meaning of files already written.
    attributes.push_back(
        json::object{{"oid", attribute.OID.String()},
                     {"name", attribute.Processor.AttributeName},
                     {"translator", attribute.Processor.Translator},
                     {"tag", attribute.Processor.Tag},
                     {"rediscover", static_cast<uint8_t>(attribute.RediscoveryMethod)}});
  }
  return {{"name", object.ObjectDefName},
          {"type", object.ObjectType},
          {"index", std::move(index)},
          {"attributes", std::move(attributes)}};
}

/// The objects of a file, each once. Instances refer to them by position.
class ObjectTable {
 public:
  // The table's size before the push is the position the new object will take: the third one gets
  // 2. Objects are told apart by pointer, so two equal ones held separately are both written.
  size_t Position(const PolledObjectPtr& object) {
    const auto [entry, added] = positions_.try_emplace(object, Encoded.size());
    if (added) Encoded.push_back(EncodeObject(*object));
    return entry->second;
  }

  json::array Encoded;

 private:
  std::map<PolledObjectPtr, size_t> positions_;
};

// Runs of instances that share an object.
json::array EncodeInstances(const inventory::ObjectInventory& inventory, ObjectTable& objects) {
  json::array runs;
  for (const auto& [name, instances] : inventory.Objects()) {
    for (auto instance = instances.begin(); instance != instances.end();) {
      // Instances under one name can have different objects, and a run ends where the object
      // changes: A, A, B, A gives three runs. The inner loop takes at least the current instance,
      // so the outer one always moves on.
      const PolledObjectPtr& object = (*instance)->Object();
      json::array indexes;
      for (; instance != instances.end() && (*instance)->Object() == object; ++instance)
        indexes.emplace_back((*instance)->Index());
      json::object& run = runs.emplace_back(json::object_kind).get_object();
      run["object"] = objects.Position(object);
      run["indexes"] = std::move(indexes);
    }
  }
  return runs;
}

// The functions below throw where the document has the wrong shape.

template <typename T = std::string>
T Member(const json::value& object, std::string_view key) {
  // A missing key and a value of the wrong type both throw here, and DecodeSchedules turns that
  // into an error.
  return json::value_to<T>(object.at(key));
}

Result<PolledObject> DecodeObject(const json::value& encoded) {
  PolledObject object{Member(encoded, "name"), Member(encoded, "type")};
  for (const json::value& part : encoded.at("index").as_array()) {
    object.IndexDef.push_back(
        {Member(part, "type"), Member(part, "oid"), Member(part, "name"), Member(part, "syntax")});
  }
  for (const json::value& attribute : encoded.at("attributes").as_array()) {
    ASSIGN_OR_RETURN(snmp::OID oid, snmp::OID::Parse(Member(attribute, "oid")));
    object.Attributes.push_back(
        {std::move(oid),
         {Member(attribute, "name"), Member<uint32_t>(attribute, "translator"),
          Member<bool>(attribute, "tag")},
         snmptype::RediscoveryMethodType(Member<uint8_t>(attribute, "rediscover"))});
  }
  return object;
}

Result<SharedInventory> DecodeInstances(const json::value& runs,
                                        const std::vector<PolledObjectPtr>& objects,
                                        inventory::RecordPool& pool) {
  std::map<snmp::ObjectName, inventory::IndexInventory> byObject;
  // This spans all runs of the schedule, because the same object name may occur in several of
  // them.
  std::set<std::pair<snmp::ObjectName, snmp::ObjectIndex>> seen;
  for (const json::value& run : runs.as_array()) {
    // Throws if the position lies outside the table.
    const PolledObjectPtr& object = objects.at(Member<size_t>(run, "object"));
    // Runs with the same object name are gathered into one list in file order, which undoes the
    // split made by EncodeInstances.
    inventory::IndexInventory& instances = byObject[object->ObjectDefName];
    for (const json::value& encoded : run.at("indexes").as_array()) {
      auto index = json::value_to<std::string>(encoded);
      // The set gets a copy, so the index is still whole for the message and for the move into the
      // pool.
      if (!seen.emplace(object->ObjectDefName, index).second)
        return Fail("the instance {} of {} is repeated", index, object->ObjectDefName);
      ASSIGN_OR_RETURN(auto instance, pool.Instance(object, std::move(index)));
      instances.push_back(std::move(instance));
    }
  }
  inventory::ObjectInventory inventory;
  for (auto& [name, instances] : byObject) inventory.Set(name, std::move(instances));
  return std::make_shared<SharedInventory::element_type>(std::move(inventory));
}

Result<Schedules> Decode(const json::value& document,
                         const definitionstore::DefinitionMap& definitions,
                         inventory::RecordPool& pool) {
  // Checked before the rest is read, since the layout of everything else depends on it.
  if (const auto version = Member<int64_t>(document, "version"); version != kFormatVersion)
    return Fail("unknown format version {}", version);
  const std::optional<Salt> salt = Salt::FromHex(Member(document, "salt"));
  if (!salt) return Fail("malformed salt");

  std::vector<PolledObjectPtr> objects;
  for (const json::value& encoded : document.at("objects").as_array()) {
    ASSIGN_OR_RETURN(PolledObject object, DecodeObject(encoded));
    // The order of the file must be kept, as the runs refer to these objects by position.
    objects.push_back(pool.Object(std::move(object)));
  }

  Schedules schedules;
  for (const json::value& entry : document.at("schedules").as_array()) {
    const auto live = definitions.find({Member(entry, "ip"), Member<uint16_t>(entry, "port")});
    if (live == definitions.end()) continue;
    // A device can have several candidates. Each is digested with the salt of the file, and the
    // first match wins.
    for (snmp::ClientOpts& candidate : definitionstore::BuildClientOpts(live->second->Device)) {
      if (CredentialDigest(candidate, *salt) != Member(entry, "credential")) continue;
      ASSIGN_OR_RETURN(auto inventory, DecodeInstances(entry.at("instances"), objects, pool));
      // The candidate can be moved from, because the loop over the candidates ends right after.
      schedules[live->first] = {std::make_shared<const snmp::ClientOpts>(std::move(candidate)),
                                std::move(inventory)};
      break;
    }
  }
  return schedules;
}

}  // namespace

Result<std::string> EncodeSchedules(const Schedules& schedules) {
  // A fresh salt for each document makes the digest of an unchanged credential differ from one
  // write to the next. Decoding needs the same salt, so it is stored in the document.
  const Salt salt = Salt::Random();
  ObjectTable objects;
  json::array entries;
  for (const auto& [device, schedule] : schedules) {
    json::object entry{{"ip", device.IP},
                       {"port", device.Port},
                       {"credential", CredentialDigest(*schedule.SnmpClientOpts, salt)}};
    // The lock is held for one inventory at a time. Each is consistent in itself, but they need
    // not all show the same moment. This call also fills the object table, which is why the table
    // is added to the document only after the loop.
    entry["instances"] = EncodeInstances(*schedule.ObjectInventory->Lock(), objects);
    entries.push_back(std::move(entry));
  }
  json::object document{{"version", kFormatVersion}, {"salt", salt.Hex()}};
  document["objects"] = std::move(objects.Encoded);
  document["schedules"] = std::move(entries);
  return base::MarshalJson(json::value(std::move(document)));
}

Result<Schedules> DecodeSchedules(std::string_view text,
                                  const definitionstore::DefinitionMap& definitions,
                                  inventory::RecordPool& pool) {
  ASSIGN_OR_RETURN(const json::value document, base::ParseJson(text));
  // Bad JSON has already come back as an error above. What is caught here are the exceptions for a
  // document that parses but has the wrong shape.
  try {
    return Decode(document, definitions, pool);
  } catch (const std::exception& error) {
    return Fail("malformed schedule store: {}", error.what());
  }
}

}  // namespace marrowgate::scheduler
