/*
 * Holds the current device definitions as an immutable version that can be replaced while others
 * read it. New builds a version from the definition sources, Load from the state file that Persist
 * wrote, and Swap takes over the version of another store. Diff compares two stores and turns the
 * differences into control signals, which tell the controller what to start, update or remove.
 * Readers get shared pointers, so a version lives on for as long as someone uses it.
 */
#include "inputs/snmpinput/definitionstore/definition_store.h"

#include <algorithm>

#include "base/files.h"
#include "base/find.h"
#include "base/safepath.h"
#include "inputs/snmpinput/definitionstore/state_file.h"
#include "snmp/def/codec.h"

namespace marrowgate::definitionstore {
namespace {

using snmptype::ControlSignal;
using snmptype::ControlSignalType;

/// Not `JoinPath`, which would clean away the ".." that the safe path check is to see.
std::string StatePath(const std::string& directory) { return directory + "/definition-store.gob"; }

/// Gives every device its objects. All references have been validated.
DefinitionMap Expand(def::Definitions all) {
  ObjectStore objects;
  for (auto& [id, object] : all.Objects) {
    objects[id] = std::make_shared<const def::Object>(std::move(object));
  }
  // The lookups with at() throw on an unknown name, which is why validation has to come first. An
  // object reached through several groups is entered once, since emplace ignores a key that is
  // present.
  const auto objectsOf = [&](const std::vector<std::string>& deviceGroups) {
    auto store = std::make_shared<ObjectStore>();
    for (const std::string& deviceGroup : deviceGroups) {
      for (const std::string& objectGroup : all.DeviceGroups.at(deviceGroup).ObjectGroups) {
        for (const std::string& id : all.ObjectGroups.at(objectGroup).Objects) {
          store->emplace(id, objects.at(id));
        }
      }
    }
    return store;
  };

  // Keyed by the list as written, so devices with groups {a, b} share one store, while {b, a} gets
  // another with the same contents.
  std::map<std::vector<std::string>, std::shared_ptr<const ObjectStore>> stores;
  DefinitionMap definitions;
  for (auto& [name, device] : all.Devices) {
    auto& store = stores[*device.DeviceGroups];
    if (!store) store = objectsOf(*device.DeviceGroups);
    // The key has to be taken before the next statement moves the device away.
    DefinitionPtr& slot = definitions[{device.IP, device.Port}];
    slot = std::make_shared<const Definition>(Definition{name, std::move(device), store});
  }
  return definitions;
}

/// By their written forms, in which a list that is empty equals one that is absent.
bool SameDevice(const def::Device& former, const def::Device& next,
                const std::optional<Salt>& salt) {
  // A version loaded from the state file may carry a salt. The next device is then concealed with
  // that same salt, so that both sides are in the same form when compared. Only next is treated,
  // so the salt must be the one that belongs to former.
  return def::ToJson(former) == def::ToJson(salt ? salt->Conceal(next) : next);
}

/// Compares each pair of stores once, however many devices share it.
class ObjectStoreComparer {
 public:
  bool Same(const ObjectStore& former, const ObjectStore& next) {
    // Verdicts are kept by address, so both versions must stay alive as long as the comparer; Diff
    // holds them in before and after. If 1,000 devices share one store on either side, the
    // contents are compared once.
    const auto [verdict, isNew] = verdicts_.try_emplace({&former, &next});
    if (isNew) {
      // Objects are compared by value, because two versions that were built separately hold
      // different pointers even for equal objects.
      verdict->second = std::ranges::equal(former, next, [](const auto& a, const auto& b) {
        return a.first == b.first && *a.second == *b.second;
      });
    }
    return verdict->second;
  }

 private:
  std::map<std::pair<const ObjectStore*, const ObjectStore*>, bool> verdicts_;
};

}  // namespace

DefinitionStore::Ptr DefinitionStore::Holding(Version version) {
  auto store = std::make_unique<DefinitionStore>();
  store->current_.Store(std::make_shared<const Version>(std::move(version)));
  return store;
}

Result<DefinitionStore::Ptr> DefinitionStore::New(const Sources& sources,
                                                  const logger::Logger& log) {
  ASSIGN_OR_RETURN(def::Definitions all, ReadDefinitions(sources, log));
  // Defaults are filled in before validation, so the checks see the values that will be used.
  all.ApplyDefaults();
  RETURN_IF_ERROR(all.Validate(), "failed to validate SNMP definitions");
  return Holding({Expand(std::move(all))});
}

Result<DefinitionStore::Ptr> DefinitionStore::Load(const std::string& directory) {
  const std::string path = StatePath(directory);
  const auto file = base::safepath::Open(path);
  // A missing file is not an error: it yields a null store, which callers must tell apart from a
  // failure before they use it.
  if (!file && file.error().Is(std::errc::no_such_file_or_directory)) return nullptr;
  if (!file) return Wrap(file.error(), "failed to open persisted definition store file");
  ASSIGN_OR_RETURN(DecodedState state, base::ReadAll(file->Get(), path).and_then(DecodeState),
                   "failed to decode persisted definition store");
  return Holding({std::move(state.Definitions), std::move(state.Salt)});
}

Result<> DefinitionStore::Persist(const std::string& directory) const {
  ASSIGN_OR_RETURN(const std::string text, EncodeState(*GetDevices()),
                   "failed to encode persisted definition store");
  // Mode 0600 leaves the file readable and writable by its owner alone.
  RETURN_IF_ERROR(base::ReplaceFile(StatePath(directory), text, 0600, base::FileMode::Force),
                  "failed to create persisted definition store file");
  return {};
}

// Nothing is exchanged: the other store keeps its version, and both share it afterwards. Readers
// that hold the former version are not disturbed.
void DefinitionStore::Swap(const DefinitionStore& other) { current_.Store(other.current_.Load()); }

std::shared_ptr<const DefinitionMap> DefinitionStore::GetDevices() const {
  const auto version = current_.Load();
  // The pointer leads to the map but shares ownership of the whole version, so the map stays valid
  // after a swap.
  return {version, &version->Definitions};
}

DefinitionPtr DefinitionStore::GetDevice(const snmptype::DeviceID& device) const {
  const auto definitions = GetDevices();
  const DefinitionPtr* found = base::Find(*definitions, device);
  return found ? *found : nullptr;
}

std::vector<ControlSignal> DefinitionStore::BuildAddDeviceControlSignals() const {
  // Compared with an empty store every device is new, so the result holds DeviceAdd signals only
  // and force plays no part.
  return DefinitionStore().Diff(*this, false);
}

// Without force, changed devices are passed over. Say the former store has A and B, and the next
// has a changed B and a new C: with force the signals are update B, add C, remove A; without it,
// add C, remove A.
std::vector<ControlSignal> DefinitionStore::Diff(const DefinitionStore& next, bool force) const {
  const auto before = current_.Load();
  const auto after = next.GetDevices();
  ObjectStoreComparer objects;
  std::vector<ControlSignal> signals;
  for (const auto& [id, definition] : *after) {
    const DefinitionPtr* former = base::Find(before->Definitions, id);
    if (!former) {
      signals.push_back({id, ControlSignalType::DeviceAdd});
    } else if (force && !SameDevice((*former)->Device, definition->Device, before->Salt)) {
      // A device whose objects changed as well gets just this signal. It is enough, since an
      // update authenticates again and then walks the current objects.
      signals.push_back({id, ControlSignalType::DeviceUpdate});
    } else if (force && !objects.Same(*(*former)->ObjectStore, *definition->ObjectStore)) {
      signals.push_back({id, ControlSignalType::DeviceObjectUpdate});
    }
  }
  for (const auto& [id, definition] : before->Definitions) {
    if (!after->contains(id)) signals.push_back({id, ControlSignalType::DeviceRemove});
  }
  return signals;
}

}  // namespace marrowgate::definitionstore
