/*
 * Turns a `DefinitionMap` into JSON text and back. Devices refer to an object store by its
 * position, and stores refer to objects by id, so decoding goes through objects, stores and
 * devices in that order and fails on a reference that leads nowhere. One salt serves the whole
 * text and is written with it, since the digests mean nothing without it.
 */
#include "inputs/snmpinput/definitionstore/state_file.h"

#include "base/document.h"
#include "base/find.h"
#include "base/json.h"
#include "snmp/def/codec.h"

namespace marrowgate::definitionstore {
namespace {

namespace json = boost::json;

// Decoding accepts no other number, so a change of the layout needs a new one.
constexpr int kVersion = 1;

using ObjectStores = std::vector<std::shared_ptr<const ObjectStore>>;

Result<ObjectStores> DecodeObjectStores(const base::Yaml& document) {
  // Each object is decoded once, and the stores below share it by pointer, as the devices then
  // share the stores.
  ObjectStore all;
  for (const auto& [id, body] : document["objects"].Entries()) {
    auto object = std::make_shared<def::Object>();
    RETURN_IF_ERROR(def::FromYaml(body, *object));
    all[id.Text()] = std::move(object);
  }
  ObjectStores stores;
  for (const base::Yaml& ids : document["object_stores"].Items()) {
    auto store = std::make_shared<ObjectStore>();
    for (const base::Yaml& id : ids.Items()) {
      const def::ObjectPtr* object = base::Find(all, id.Text());
      if (!object) return Fail("the object {} is missing", id.Text());
      store->emplace(id.Text(), *object);
    }
    stores.push_back(std::move(store));
  }
  return stores;
}

}  // namespace

Result<std::string> EncodeState(const DefinitionMap& definitions) {
  const Salt salt = Salt::Random();
  json::object objects;
  json::array stores;
  json::array devices;
  // Keyed by address: two stores with equal contents but separate instances are written
  // separately.
  std::map<const ObjectStore*, size_t> positions;
  for (const auto& [id, definition] : definitions) {
    // `stores.size()` is the position that a new store is about to take. For devices with stores
    // A, B, A the positions are 0, 1, 0, as `emplace` keeps the entry that A already has.
    const auto [position, isNew] = positions.emplace(definition->ObjectStore.get(), stores.size());
    if (isNew) {
      json::array& names = stores.emplace_back(json::array()).get_array();
      for (const auto& [name, object] : *definition->ObjectStore) {
        names.emplace_back(name);
        // The id alone decides, so stores that share an id must mean the same object by it.
        if (!objects.contains(name)) objects[name] = def::ToJson(*object);
      }
    }
    devices.push_back(json::object{{"name", definition->DeviceName},
                                   {"device", def::ToJson(salt.Conceal(definition->Device))},
                                   {"object_store", position->second}});
  }
  return base::MarshalJson(json::object{{"version", kVersion},
                                        {"salt", salt.Hex()},
                                        {"objects", std::move(objects)},
                                        {"object_stores", std::move(stores)},
                                        {"devices", std::move(devices)}});
}

Result<DecodedState> DecodeState(std::string_view text) {
  // Parsed as `base::Yaml`, so that `def::FromYaml` can decode the parts.
  ASSIGN_OR_RETURN(const base::Yaml document, base::ParseDocument(text, "json"));
  // A version that is not an integer counts as 0 and is refused as well.
  if (document["version"].AsInteger<int>().value_or(0) != kVersion) {
    return Fail("expected the format version {}", kVersion);
  }
  const auto salt = Salt::FromHex(document["salt"].Text());
  if (!salt) return Fail("the salt is malformed");
  ASSIGN_OR_RETURN(const ObjectStores stores, DecodeObjectStores(document));

  DecodedState state{{}, *salt};
  for (const base::Yaml& entry : document["devices"].Items()) {
    ASSIGN_OR_RETURN(const size_t position, entry["object_store"].AsInteger<size_t>());
    if (position >= stores.size()) return Fail("the object store {} is missing", position);
    auto definition = std::make_shared<Definition>();
    definition->DeviceName = entry["name"].Text();
    definition->ObjectStore = stores[position];
    RETURN_IF_ERROR(def::FromYaml(entry["device"], definition->Device));
    // The key is rebuilt from the device itself; of two entries with the same address and port the
    // later one stays.
    state.Definitions[{definition->Device.IP, definition->Device.Port}] = definition;
  }
  return state;
}

}  // namespace marrowgate::definitionstore
