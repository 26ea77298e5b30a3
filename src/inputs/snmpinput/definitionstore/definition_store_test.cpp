/*
 * Runs the store end to end against YAML files in a temporary directory. The fixture writes one
 * valid set of definitions; a test then changes files or `sources_`, builds a store from them and
 * looks at its devices, its error text, its signals or its state file. A store keeps what it read
 * when it was built, so an edit shows up in the next `New()` and not in stores that exist already.
 */
#include "inputs/snmpinput/definitionstore/definition_store.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "testkit/captured_log.h"
#include "testkit/child_process.h"
#include "testkit/paths.h"
#include "testkit/results.h"

namespace marrowgate::definitionstore {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;
using testkit::ErrorOf;
using testkit::Must;

// The merge key gives M::b the `mib`, `object` and `discovery_attribute` of M::a. It is shallow:
// M::b's own `attributes` replaces the inherited map as a whole, so its x has .1.3.2 and not
// .1.3.1.
constexpr std::string_view kObjects = R"(
M::a: &a
  mib: M
  object: a
  discovery_attribute: x
  attributes:
    x: {oid: .1.3.1, name: x, syntax: Integer}
M::b:
  <<: *a
  type: fast
  index: [{type: Integer, name: i}]
  attributes:
    x: {oid: .1.3.2, name: x, syntax: Integer, tag: true}
    y: {oid: .1.3.3, name: y, syntax: Integer, overrides: {object: M::a, attribute: x}}
)";

// The secrets of both devices start with "hush", so one substring search can tell whether any of
// them reached the state file. Device one leaves out its version, groups and port, which have to
// come from defaults.
constexpr std::string_view kDevices = R"(
one: {ip: 10.0.0.1, communities: [hush1, hush2], poll_interval: 30, v3_credentials: []}
two:
  ip: 10.0.0.2
  version: 3
  timeout: 18446744073709551615
  v3_credentials:
    - {username: u, authentication_protocol: sha, authentication_passphrase: hush3,
       privacy_protocol: aes, privacy_passphrase: hush4, secret_key: hush5, privacy_key: hush6}
)";

class DefinitionStoreTest : public testing::Test {
 protected:
  // The set holds cases that the expectations depend on. Of the two default devices the first, z,
  // has to win although a sorts before it, or device one would get version 1. Group g is listed
  // twice and M::a is reached through both o and p, yet it must be walked once.
  DefinitionStoreTest() {
    dir_.Write("defaults/device.yml",
               "z: {version: 2c, communities: [c], device_groups: [g, g]}\na: {version: 1}");
    dir_.Write("defaults/object_types.yml", "fast: {poll_interval: 10}\nunset:");
    dir_.Write("devices/all.yml", kDevices);
    dir_.Write("device_groups/all.yml", "g: {object_groups: [o, p]}");
    dir_.Write("object_groups/all.yml", "o: {objects: [M::a]}\np: {objects: [M::b, M::a]}");
    // Both the nested directory and the `.yaml` ending have to be accepted, or no object would be
    // found.
    dir_.Write("objects/deep/er/all.yaml", kObjects);
    dir_.MakeDir("state");
  }

  Result<DefinitionStore::Ptr> New() { return DefinitionStore::New(sources_, log_.Logger()); }

  // Replaces the first occurrence only. `from` must be in the file: otherwise `find` gives npos
  // and `replace` throws `std::out_of_range`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = dir_.Read(file);
    dir_.Write(file, text.replace(text.find(from), from.size(), to));
  }

  /// From `former` to the files as they are now, as "10.0.0.1 DeviceAdd".
  std::vector<std::string> Diff(const DefinitionStore& former, bool force) {
    std::vector<std::string> signals;
    for (const auto& [device, type] : former.Diff(*Must(New()), force)) {
      // Drops whatever precedes "Device" in the signal's name, so that expectations can be written
      // as "DeviceAdd".
      const std::string_view name = String(type);
      signals.push_back(fmt::format("{} {}", device.IP, name.substr(name.find("Device"))));
    }
    return signals;
  }

  // `dir_` has to stay above `sources_`: members are initialised in the order of their
  // declaration, and the initialiser of `sources_` calls `dir_.Path`.
  testkit::TempDir dir_;
  testkit::CapturedLog log_;
  Sources sources_{dir_.Path("defaults"), dir_.Path("devices"), dir_.Path("device_groups"),
                   dir_.Path("object_groups"), dir_.Path("objects")};
};

TEST_F(DefinitionStoreTest, ExpandsEachDeviceIntoWhatPollingNeeds) {
  // This content is not valid YAML, so `New` would fail if the upper-case ending were accepted.
  // The empty file next to it must count as no devices, not as an error.
  dir_.Write("devices/skipped.YML", "not: [yaml");
  dir_.Write("devices/empty.yml", "");
  const auto store = Must(New());
  const DefinitionPtr one = store->GetDevice({"10.0.0.1", 161});
  const DefinitionPtr two = store->GetDevice({"10.0.0.2", 161});
  ASSERT_TRUE(one && two);
  // The port is part of a device's identity. No file sets one, so 161 is filled in and a lookup
  // with 162 finds nothing.
  EXPECT_EQ(store->GetDevice({"10.0.0.1", 162}), nullptr);
  // Compares pointers, not contents: devices with the same groups share one store. `EncodeState`
  // relies on that identity to write it once.
  EXPECT_EQ(one->ObjectStore, two->ObjectStore);

  const WalkOperationOIDs walks = Must(BuildWalkOperationOIDs(*one->ObjectStore));
  EXPECT_THAT(walks.DiscoveryOIDs,
              ElementsAre(WalkOID{"M::a", ".1.3.1"}, WalkOID{"M::b", ".1.3.2"}));
  // M::b's y is listed here because it overrides an attribute of another object, M::a.
  EXPECT_THAT(walks.OverrideOIDs, ElementsAre(WalkOID{"M::b", ".1.3.3"}));
  // The empty key is the device's own interval. "unset" has no body in object_types.yml and so
  // falls back to the same 30 s, while "fast" keeps its 10 s.
  EXPECT_EQ(GetPollIntervals(one->Device),
            (PollIntervals{{"", 30s}, {"fast", 10s}, {"unset", 30s}}));

  const auto communities = BuildClientOpts(one->Device);
  // There is one set of options for each community, in the order of the file, so index 1 belongs
  // to hush2. Timeout, retries and the OID limit are in no file and show the built-in defaults.
  ASSERT_EQ(communities.size(), 2);
  EXPECT_EQ(communities[1], (snmp::ClientOpts{.Target = "10.0.0.1",
                                              .Port = 161,
                                              .Community = "hush2",
                                              .Version = snmp::Version::V2c,
                                              .Timeout = 3s,
                                              .Retries = 2,
                                              .MaxOIDs = 64}));
  const auto users = BuildClientOpts(two->Device);
  ASSERT_EQ(users.size(), 1);
  EXPECT_EQ(users[0].V3Credential.PrivacyKey, "hush6");
  // The default device's community c must not leak into the options of a version 3 device.
  EXPECT_EQ(users[0].Community, "");
  // The file gives 2^64 - 1, which does not fit a signed 64-bit count. A value that wrapped round
  // to -1 would fail here.
  EXPECT_GT(users[0].Timeout, 24h);
}

TEST_F(DefinitionStoreTest, ABadFileIsRefusedWithItsNameOrId) {
  // Each case adds one file to the valid set. The prefixes show which stage refuses it: port 70000
  // exceeds 65535 and fails in decoding, whereas "d:" without a body is read without error and
  // fails in the later validation.
  const struct {
    std::string File, Content, Error;
  } cases[] = {
      {"devices/sub/x.yml", "one: {}",
       R"(failed to read and validate devices: found duplicate device with id "one")"},
      {"devices/x.yml", "d: {port: 70000}",
       "failed to read and validate devices: failed to read definitions: failed to unmarshal file "
       "\"" +
           dir_.Path("devices/x.yml") + R"(": device "d": port: )"},
      {"devices/x.yml", "d:",
       "failed to validate SNMP definitions: failed to validate devices: found 1 device "
       "definition errors:\ndevice \"d\" is invalid"},
      {"device_groups/x.yml", "h: {object_groups: []}",
       R"(failed to read device groups: failed to validate device_group with id "h": object_groups is required)"},
      {"object_groups/x.yml", "q:",
       R"(failed to read object groups: failed to validate object_group with id "q": objects is required)"},
      {"objects/x.yml", "c: {mib: M}",
       R"(failed to read objects: failed to validate object with id "c": at '/')"},
  };
  for (const auto& [file, content, error] : cases) {
    const std::string path = dir_.Write(file, content);
    EXPECT_THAT(ErrorOf(New()), StartsWith(error));
    // Without this the next case would still meet the bad file and report its error instead.
    std::filesystem::remove(path);
  }
  sources_.ObjectsDirectory = "/nowhere";
  EXPECT_THAT(ErrorOf(New()), StartsWith("failed to read objects: failed to walk directory: error "
                                         "while walking directory '/nowhere' - "));
}

TEST_F(DefinitionStoreTest, UnreadableDefaultsOnlyWarn) {
  // With no defaults to fall back on, the device must itself give version, communities and groups.
  // For the same reason the next line removes the reference to the type "fast", which will no
  // longer be known.
  dir_.Write("devices/all.yml", "d: {ip: '::1', version: 1, communities: [c], device_groups: [g]}");
  Edit("objects/deep/er/all.yaml", "type: fast", "");
  dir_.Write("defaults/device.yml", "[");
  std::filesystem::remove(dir_.Path("defaults/object_types.yml"));
  EXPECT_NE(Must(New())->GetDevice({"::1", 161}), nullptr);
  EXPECT_EQ(log_.Count("failed to read default devices"), 1);
  EXPECT_EQ(log_.Count("failed to read object types"), 1);
}

TEST_F(DefinitionStoreTest, EncryptedDeviceFilesGiveTheSameDevices) {
  const auto plain = Must(New());
  const std::string key = dir_.Path("key");
  // Needs the programs `age` and `age-keygen` on the machine that runs the tests.
  testkit::RunCommand({"age-keygen", "-o", key});
  const std::string recipient =
      dir_.Write("recipient", testkit::RunCommand({"age-keygen", "-y", key}));
  // Groups, objects and object types stay in plain text, because the secure store covers only the
  // devices and the default device.
  for (const char* file : {"devices/all.yml", "defaults/device.yml"}) {
    dir_.Write(file, testkit::RunCommand({"age", "-R", recipient}, dir_.Read(file)));
  }
  // Sorts before all.yml, whose later entry for "one" must win. Without a secure store the
  // repeated id would be an error.
  dir_.Write("devices/a_plain_and_overridden.yml", "one: {ip: 10.0.0.9}");
  sources_.SecureStore = {.Enable = true,
                          .Type = "standard",
                          .PrivateKeyFilePath = key,
                          .PublicKeyFilePath = recipient};
  // Forced, since an unforced comparison would say nothing about changes to devices that both
  // stores hold.
  EXPECT_THAT(Diff(*plain, true), IsEmpty());

  sources_.SecureStore.Type = "sops";
  // The message appears twice because `DecryptDevices` and `ReadDefinitions` both put it in front.
  EXPECT_THAT(ErrorOf(New()), StartsWith("failed to decrypt devices: failed to decrypt devices: "
                                         "error decrypting file " +
                                         dir_.Path("devices/all.yml")));
}

TEST_F(DefinitionStoreTest, RunningAndPersistedStoresSeeTheSameChanges) {
  const auto running = Must(New());
  Must(running->Persist(dir_.Path("state")));
  const auto loaded = Must(DefinitionStore::Load(dir_.Path("state")));
  // Both stores stay at the original definitions, so the edits below add up: each call compares
  // the first state with the sum of all edits so far.
  const auto expect = [&](bool force, const auto& signals) {
    EXPECT_THAT(Diff(*running, force), signals);
    EXPECT_THAT(Diff(*loaded, force), signals);
  };

  // Devices are matched by address and port, so a new id alone gives no signal.
  Edit("devices/all.yml", "two:", "renamed:");
  expect(true, IsEmpty());
  // The loaded store holds digests only, so it can notice this change only by comparing digests
  // under its own salt.
  Edit("devices/all.yml", "hush4", "other");
  expect(true, ElementsAre("10.0.0.2 DeviceUpdate"));
  Edit("objects/deep/er/all.yaml", "tag: true", "tag: false");
  // Both devices use M::b. Device one is itself unchanged and gets the object update; device two
  // also has the new pass phrase, and the one device update covers both changes.
  expect(true, ElementsAre("10.0.0.1 DeviceObjectUpdate", "10.0.0.2 DeviceUpdate"));
  expect(false, IsEmpty());
  Edit("devices/all.yml", "10.0.0.1", "10.0.0.3");
  expect(false, ElementsAre("10.0.0.3 DeviceAdd", "10.0.0.1 DeviceRemove"));

  running->Swap(*Must(New()));
  EXPECT_THAT(Diff(*running, true), IsEmpty());
}

TEST_F(DefinitionStoreTest, TheStateFileIsPrivateAndHoldsNoSecret) {
  const std::string state = dir_.Path("state");
  EXPECT_EQ(Must(DefinitionStore::Load(state)), nullptr);

  const std::string path = dir_.Write("state/definition-store.gob", R"({"version":2})");
  EXPECT_THAT(ErrorOf(DefinitionStore::Load(state)),
              StartsWith("failed to decode persisted definition store: "));
  EXPECT_EQ(ErrorOf(DefinitionStore::Load(state + "/../state")),
            "failed to open persisted definition store file: invalid path");

  const auto store = Must(New());
  Must(store->Persist(state));
  const std::string first = dir_.Read("state/definition-store.gob");
  // Digests are hexadecimal, so they cannot contain "hush" by chance.
  EXPECT_THAT(first, Not(HasSubstr("hush")));
  // The file existed before `Persist`, so the mode has to hold for a replaced file too.
  EXPECT_EQ(testkit::ModeOf(path), 0600);
  Must(store->Persist(state));
  EXPECT_NE(dir_.Read("state/definition-store.gob"), first);  // a new salt

  EXPECT_THAT(ErrorOf(store->Persist(state + "/missing")),
              StartsWith("failed to create persisted definition store file: "));
}

}  // namespace
}  // namespace marrowgate::definitionstore
