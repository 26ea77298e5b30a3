// Links: scheduler
// An input is a saved schedule store, read against two defined devices. Each schedule that is
// read belongs to a defined device, polls with one of its candidates, and holds each instance
// once under its object's name; written again and read back, it is the same.
#include "inputs/snmpinput/scheduler/schedule_file.h"

#include <cstdlib>
#include <set>

#include "base/bytes.h"

namespace marrowgate::scheduler {
namespace {

// The devices differ in version, address and port. The first has two communities and the second a
// single credential, so a schedule for either can be checked against the candidates built from its
// own definition.
definitionstore::DefinitionMap Definitions() {
  const auto empty = std::make_shared<const definitionstore::ObjectStore>();
  const def::Device v2c = {
      .IP = "127.0.0.1", .Port = 161, .Version = "2c", .Communities = {{"public", "private"}}};
  const def::Device v3 = {.IP = "127.0.0.2",
                          .Port = 1161,
                          .Version = "3",
                          .V3Credentials = {{{.Username = "alice",
                                              .AuthenticationProtocol = "sha",
                                              .AuthenticationPassphrase = "secret"}}}};
  definitionstore::DefinitionMap definitions;
  for (const def::Device& device : {v2c, v3}) {
    // The key is the address and port pair, which is what CheckSchedule looks a schedule's device
    // up by. Both definitions share one empty object store.
    definitions[{device.IP, device.Port}] = std::make_shared<const definitionstore::Definition>(
        definitionstore::Definition{device.Id(), device, empty});
  }
  return definitions;
}

// Aborts unless the schedule fits the definitions it was decoded against. Nothing is returned,
// since a broken rule has to end the process for the fuzzer to notice.
void CheckSchedule(const definitionstore::DefinitionMap& definitions,
                   const snmptype::DeviceID& device, const DeviceObjectInventory& schedule) {
  const auto definition = definitions.find(device);
  // The lookup is tested first, so that a missing device aborts before its definition is
  // dereferenced. The options are then compared by value with each candidate, not by pointer.
  if (definition == definitions.end() ||
      !std::ranges::count(definitionstore::BuildClientOpts(definition->second->Device),
                          *schedule.SnmpClientOpts)) {
    std::abort();
  }
  for (const auto& [name, instances] : schedule.ObjectInventory->Lock()->Objects()) {
    // The set starts afresh for each name: an index may occur again under another object, but not
    // twice under the same one.
    std::set<snmp::ObjectIndex> indexes;
    for (const snmptype::OIDInventoryPtr& instance : instances) {
      if (instance->Object()->ObjectDefName != name || !indexes.insert(instance->Index()).second)
        std::abort();
    }
  }
}

// Compares names, objects and indexes by value and in order, because the instances are held
// through pointers and equal content need not mean equal addresses.
bool SameInventory(const SharedInventory& read, const SharedInventory& reread) {
  return std::ranges::equal(
      read->Lock()->Objects(), reread->Lock()->Objects(), [](const auto& one, const auto& other) {
        return one.first == other.first &&
               std::ranges::equal(one.second, other.second, [](const auto& a, const auto& b) {
                 return *a->Object() == *b->Object() && a->Index() == b->Index();
               });
      });
}

void Check(std::string_view text) {
  // Built on the first call and kept, since the fuzzer calls the target many times in one process
  // and the definitions never change.
  static const definitionstore::DefinitionMap definitions = Definitions();
  // Declared before both decoded results, so it is destroyed after them. Each input gets a new
  // pool, which its two decodes share.
  inventory::RecordPool pool;
  const Result<Schedules> read = DecodeSchedules(text, definitions, pool);
  if (!read) return;
  for (const auto& [device, schedule] : *read) CheckSchedule(definitions, device, schedule);

  // Text that fails to decode is an acceptable input, but once it has decoded, failing to encode
  // it or to read it back is an error.
  const Result<std::string> written = EncodeSchedules(*read);
  if (!written) std::abort();
  const Result<Schedules> reread = DecodeSchedules(*written, definitions, pool);
  // Entries are compared pairwise in iteration order, and a differing number of schedules also
  // counts as a mismatch.
  if (!reread || !std::ranges::equal(*read, *reread, [](const auto& one, const auto& other) {
        return one.first == other.first &&
               *one.second.SnmpClientOpts == *other.second.SnmpClientOpts &&
               SameInventory(one.second.ObjectInventory, other.second.ObjectInventory);
      })) {
    std::abort();
  }
}

}  // namespace
}  // namespace marrowgate::scheduler

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  marrowgate::scheduler::Check(marrowgate::base::AsText({data, size}));
  return 0;
}
