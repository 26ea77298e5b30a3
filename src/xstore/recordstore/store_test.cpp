#include "xstore/recordstore/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/encryption.h"
#include "testkit/results.h"
#include "testkit/wait.h"
#include "xstore/document.h"

namespace marrowgate::recordstore {
namespace {

using base::Yaml;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Key;
using testkit::ErrorOf;
using testkit::Must;

// Stands in a file as its name, which is also its id.
struct User {
  std::string Id() const { return Name; }
  // The error for an empty name gives the tests a record that cannot be written.
  Result<Yaml> Marshal(StoreFormat) const {
    if (Name.empty()) return Fail("no name");
    return Yaml::FromText(Name);
  }
  static Result<User> Unmarshal(const Yaml& node, StoreFormat) {
    ASSIGN_OR_RETURN(std::string name, node.AsText());
    return User{name};
  }

  std::string Name;
};

Record<User> Named(std::string name) { return std::make_shared<User>(User{std::move(name)}); }

class StoreTest : public testing::Test {
 protected:
  // `emplace` destroys an earlier store before it builds the next, so a test may call this
  // repeatedly, for example to see how files already encrypted are treated.
  Result<> Initialize() { return store_.emplace(opts_).Initialize(); }
  void Start() {
    Must(Initialize());
    Must(store_->Start());
  }
  void UseKeys(StoreType type) {
    opts_.Type = type;
    opts_.Encryption = StoreEncryption::Age;
    opts_.Keys = {.PrivateKeyFile = keys_.PrivateKeyFile(),
                  .PublicKeyFile = dir_.Write("key.pub", keys_.PublicKey()),
                  .CreateKeyStore = true};
  }

  ValueGetterSetter<User> Access() { return store_->NewValueGetterSetter(); }

  // The names under a key, or the error.
  std::string Names(const std::string& key, const ReadOpts& opts = {}) {
    const auto [values, status] = Access().KeyValues(key, opts);
    std::vector<std::string> names;
    // A null pointer is a key whose value is null. It shows as "null", whereas a missing key gives
    // an error.
    for (const auto& value : values) names.push_back(value ? value->Name : "null");
    return status ? base::Join(names, ",") : status.error().Message();
  }

  static constexpr std::string_view kNoKey = "getter KeyValues error: key not found";

  testkit::TempDir dir_;
  testkit::AgeKeys keys_;
  Opts opts_{.FSPath = dir_.Path(), .Format = StoreFormat::Yaml};
  std::optional<Store<User>> store_;
};

TEST_F(StoreTest, IndexesADirectoryAndRoutesWrites) {
  const std::string a = dir_.Write("a.yaml", "k: ann\nnothing:\n");
  const std::string b = dir_.Write("b.yml", "");
  dir_.Write("c.json", "{}");
  const std::string d = dir_.Write("sub/d.yaml", "k: dan");
  // The watcher needs an interval above 0, and `Submit` passes true to the register only for
  // exactly 0. With -1 neither applies.
  opts_.ChangeDetectionInterval = -1;
  Start();
  // `c.json` does not end in `.yaml` or `.yml`, so it is no part of this store, and the write to
  // it below is refused.
  EXPECT_THAT(Must(store_->State()), ElementsAre(Key(a), Key(b), Key(d)));
  EXPECT_EQ(Names("k"), "ann,dan");
  EXPECT_EQ(Names("k", {d}), "dan");
  EXPECT_EQ(Names("nothing"), "null");

  constexpr std::string_view kAmbiguous =
      "writer error: must specify a filepath when updating via key when key is not unique";
  // `k` is in two files and `new` in none of the three, so neither key tells which file is meant.
  EXPECT_EQ(ErrorOf(Access().SetValue({"k", Named("x")})), kAmbiguous);
  EXPECT_EQ(ErrorOf(Access().SetValue({"new", Named("x")})), kAmbiguous);
  EXPECT_EQ(ErrorOf(Access().SetValue({"k", Named("x"), {dir_.Path("c.json")}})),
            "writer error: an event must contain a valid key or opts.FSPath");

  Must(Access().SetValue({"k", Named("007"), {a}}));
  Must(Access().SetValue({"k", Named("bob"), {b}}));
  // No path is needed here, because `nothing` is in `a.yaml` alone.
  Must(Access().SetValue({"nothing", nullptr, {.Delete = true}}));
  // The quotes keep `007` a text; bare, it could be read back as a number.
  EXPECT_EQ(dir_.Read("a.yaml"), "k: \"007\"\n");
  EXPECT_EQ(dir_.Read("sub/d.yaml"), "k: dan");
  EXPECT_EQ(Names("k"), "007,bob,dan");
  EXPECT_EQ(Names("nothing"), kNoKey);
  EXPECT_EQ(Must(Access().Value("bob"))->Name, "bob");
  // The id went away with the record that `007` replaced, so the index by id must follow writes
  // too.
  EXPECT_EQ(ErrorOf(Access().Value("ann")), "getter Value error: id not found");
}

TEST_F(StoreTest, ServesOnlyBetweenStartAndStop) {
  Must(Initialize());
  // An empty directory is no error for `Initialize`, but `Start` refuses a store without nodes.
  EXPECT_EQ(ErrorOf(store_->Start()), "xStore nodeRegistry.Start: xStore not initialized");
  // Paths given directly are not filtered by extension, so `any.name` is accepted.
  Must(store_->RegisterNodes({dir_.Write("any.name", "k: ann")}));
  // The second round shows that a stopped store answers like one that was not yet started, and
  // that it can start again with its data.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ErrorOf(store_->State()), "node worker is not started");
    EXPECT_EQ(Names("k"), "error in getter KeyValues: node worker is not started");
    EXPECT_FALSE(Access().SetValue({"k", Named("x")}));
    EXPECT_THAT(ErrorOf(store_->Stop()), EndsWith("node worker is not started"));
    Must(store_->Start());
    EXPECT_THAT(ErrorOf(store_->Start()), EndsWith("node worker is already started"));
    EXPECT_EQ(Names("k"), "ann");
    Must(store_->Stop());
  }
}

TEST_F(StoreTest, RunsUntilASignal) {
  dir_.Write("a.yaml", "k: ann");
  Must(Initialize());
  std::jthread runner([&] { EXPECT_EQ(ErrorOf(store_->Run()), "no error"); });
  // `Run` creates its `HeldSignals` before it calls `Start`, so once `State` answers, the signal
  // can be sent to the runner.
  ASSERT_TRUE(testkit::WaitFor([&] { return store_->State().has_value(); }));
  pthread_kill(runner.native_handle(), SIGINT);
  runner.join();
  EXPECT_FALSE(store_->State());
}

TEST_F(StoreTest, OneBadFileFailsInitializeButNotTheOthers) {
  // The format comes from the options, not from the extension: `good.yml` is read as JSON. An
  // empty file is not valid JSON, though the first test shows that an empty YAML file loads.
  opts_.Format = StoreFormat::Json;
  dir_.Write("empty.json", "");
  const std::string good = dir_.Write("good.yml", R"({"z": "zed", "n": null})");
  EXPECT_THAT(ErrorOf(Initialize()),
              testing::StartsWith("xStore initializeNodes error: error in xStore RegisterNodes: "
                                  "error in xStore newNode: defaultNode loadCache: could not "
                                  "unmarshal json cache file: "));
  // `Start` succeeds after the failed `Initialize` because the good file was registered.
  Must(store_->Start());
  Must(Access().SetValue({"a", Named("ann"), {good}}));
  // The whole file is written anew with sorted keys, and the null entry is kept.
  EXPECT_EQ(dir_.Read("good.yml"), R"({"a":"ann","n":null,"z":"zed"})");

  // The link leads back to the directory that contains it, so entering it would walk in a circle.
  std::filesystem::create_directory_symlink(dir_.Path(), dir_.Path("link"));
  EXPECT_THAT(Must(FindDirFiles(dir_.Path("link"), StoreFormat::Json)), testing::IsEmpty());
  opts_.FSPath = dir_.Path("absent");
  EXPECT_THAT(ErrorOf(Initialize()), EndsWith("invalid file"));
  opts_.Type = StoreType::Sops;
  // `FSPath` is still absent, yet this error comes first: the options are checked before the files
  // are looked for.
  EXPECT_THAT(ErrorOf(Initialize()), EndsWith("store encryption is required for sops"));
}

TEST_F(StoreTest, AWriteKeepsOutsideEditsAndAFailedOneChangesNothing) {
  const std::string a = dir_.Write("sub/a.yaml", "k: ann");
  Start();
  // This edit bypasses the store. The next write has to start from the file as it now is, or
  // `outer` would be lost.
  dir_.Write("sub/a.yaml", "k: ann\nouter: otto");
  Must(Access().SetValue({"k", Named("kim")}));
  EXPECT_EQ(dir_.Read("sub/a.yaml"), "k: kim\nouter: otto\n");

  EXPECT_THAT(ErrorOf(Access().SetValue({"new", Named(""), {a}})), EndsWith("marshal: no name"));
  // The text cannot be parsed, so the write must fail and leave it alone instead of replacing an
  // edit in progress.
  dir_.Write("sub/a.yaml", "[half done");
  EXPECT_FALSE(Access().SetValue({"new", Named("ned"), {a}}));
  EXPECT_EQ(dir_.Read("sub/a.yaml"), "[half done");
  std::filesystem::remove_all(dir_.Path("sub"));
  EXPECT_THAT(ErrorOf(Access().SetValue({"new", Named("ned"), {a}})),
              testing::StartsWith("writer error: NodeRegister write error: writer error: "
                                  "defaultNode write: writing to " +
                                  a + " open"));
  // None of the failed writes may show up in reads.
  EXPECT_EQ(Names("new"), kNoKey);

  dir_.MakeDir("sub");
  // The directory is back but the file is not, so `k` and `outer` can come only from what the
  // store still holds in memory.
  Must(Access().SetValue({"new", Named("ned"), {a}}));
  EXPECT_EQ(dir_.Read("sub/a.yaml"), "k: kim\nnew: ned\nouter: otto\n");
  EXPECT_EQ(testkit::ModeOf(a), 0600);
  Must(store_->Stop());
}

TEST_F(StoreTest, ReloadsChangedFilesAndPurgesBrokenOnes) {
  const std::string a = dir_.Write("a.yaml", "k: ann");
  const std::string b = dir_.Write("b.yaml", "k: bob");
  const std::string c = dir_.Write("c.yaml", "k: cat");
  opts_.ChangeDetectionInterval = 5;
  Start();
  Must(base::ReplaceFile(a, "k: amy", 0600));
  // A list is valid YAML but no `User`, so this file fails in decoding, while `c.yaml` fails
  // because it is gone. Both nodes are dropped and one remains.
  Must(base::ReplaceFile(b, "k: [not, a, name]", 0600));
  unlink(c.c_str());
  EXPECT_TRUE(testkit::WaitFor([&] { return Must(store_->State()).size() == 1; }));
  EXPECT_TRUE(testkit::WaitFor([&] { return Access().Value("amy").has_value(); }));
  EXPECT_FALSE(Access().SetValue({"k", Named("x"), {c}}));
}

TEST_F(StoreTest, AWaitingReaderGetsTheWriteItWaitsFor) {
  const std::string a = dir_.Write("a.yaml", "");
  Start();
  // The reader may ask before `k19` exists. It then has to wait for the write instead of reporting
  // a missing key.
  auto reader = std::async(std::launch::async, [&] { return Names("k19", {a}); });
  std::vector<std::future<Result<>>> writes;
  for (int i = 0; i < 20; ++i)
    writes.push_back(Access().PipeValue({fmt::format("k{}", i), Named("first"), {a}}));
  // One thread takes the writes in the order of the queue, so this one runs after the first write
  // of `k0` and its value stays.
  writes.push_back(Access().PipeValue({"k0", Named("second")}));
  EXPECT_EQ(reader.get(), "first");
  for (auto& write : writes) Must(write.get());
  EXPECT_EQ(Names("k0"), "second");

  const Cache<User> empty;
  // A direct read of an empty cache fails at once; `NodeReader` waits out its millisecond and
  // reports a timeout.
  EXPECT_EQ(ErrorOf(empty.Read("k")), "key not found: k");
  EXPECT_EQ(ErrorOf(NodeReader(empty, base::Millis(1)).Read("k")),
            "NodeReader Read timeout waiting for node data");
}

TEST_F(StoreTest, AgeFilesAreEncryptedOnceAndStaySo) {
  UseKeys(StoreType::Default);
  dir_.Write("a.yaml", "k: ann");
  opts_.Keys.CreateKeyStore = false;
  // Without `CreateKeyStore` the plain file is not converted, so loading it as age data fails.
  EXPECT_THAT(ErrorOf(Initialize()), EndsWith("cache file: input file is not age-encrypted"));
  opts_.Keys.CreateKeyStore = true;
  Must(Initialize());
  // `Start` initializes a second store over the file that is now encrypted. Decrypting once below
  // must give the text, which proves that it was not encrypted twice.
  Start();
  Must(Access().SetValue({"k", Named("kim")}));
  EXPECT_EQ(keys_.Decrypt(dir_.Read("a.yaml")), "k: kim\n");

  const std::string armored = keys_.EncryptArmored("k: bob");
  dir_.Write("b.yaml", armored);
  // The armored file does not load, but it must not be taken for plain and encrypted over either.
  EXPECT_FALSE(Initialize());
  EXPECT_EQ(dir_.Read("b.yaml"), armored);
}

TEST_F(StoreTest, AnEncryptedStoreLoadsNothingWithoutItsKeys) {
  const std::string a = dir_.Write("a.yaml", "k: ann");
  for (const StoreType type : {StoreType::Default, StoreType::Sops}) {
    UseKeys(type);
    // `RegisterNodes` runs without `Initialize`, so the key store was not set up. Although the
    // options allow encryption, the plain file must stay unchanged.
    EXPECT_FALSE(store_.emplace(opts_).RegisterNodes({a}));
    EXPECT_EQ(dir_.Read("a.yaml"), "k: ann");
  }
}

TEST_F(StoreTest, SopsFilesAreChangedByTheToolWithNoSecretOnItsCommandLine) {
  const auto sealed = [&](std::string_view yaml) {
    return Must(xstore::EmitDocument(keys_.SopsDocument(yaml), StoreFormat::Json));
  };
  const testkit::SopsStandIn tool;
  UseKeys(StoreType::Sops);
  opts_.Format = StoreFormat::Json;
  opts_.ChangeDetectionInterval = -1;
  const std::string a = dir_.Write("a.json", R"({"k": "ann"})");
  tool.WillWrite(a, sealed("k: ann"));
  Must(Initialize());
  EXPECT_EQ(tool.Arguments(), fmt::format("--encrypt|--age|{}|-i|{}|", keys_.PublicKey(), a));
  EXPECT_EQ(tool.Variables(), "SOPS_AGE_KEY_FILE=" + keys_.PrivateKeyFile() + "\n");
  Start();  // fails if the tool is run again

  EXPECT_THAT(ErrorOf(Access().SetValue({"k", Named("x")})),
              EndsWith("sopsNode write error: sops command failed: exit status 3"));
  // `sops` would hit the metadata; the others contain characters that have a meaning in the key
  // path.
  for (const std::string key : {"sops", "a\"b", "a]", "[0"})
    EXPECT_THAT(ErrorOf(Access().SetValue({key, Named("x"), {a}})), HasSubstr("is not allowed"));
  EXPECT_EQ(Names("k"), "ann");

  // The blank and the semicolon in the key show that the path reaches the tool as one argument,
  // untouched by a shell.
  tool.WillWrite(a, sealed("{k: ann, 'x; y': secret}"));
  Must(Access().SetValue({"x; y", Named("secret"), {a}}));
  EXPECT_EQ(tool.Arguments(),
            "set|--input-type|json|--output-type|json|--value-stdin|" + a + "|[\"x; y\"]|");
  EXPECT_EQ(tool.Input(), "\"secret\"");
  EXPECT_THAT(
      tool.Variables(),
      testing::MatchesRegex("SOPS_AGE_KEY=AGE-SECRET-KEY-1\\w+\nSOPS_AGE_RECIPIENTS=\\w+\n"));
  EXPECT_EQ(Names("x; y"), "secret");

  tool.WillWrite(a, sealed("'x; y': secret"));
  Must(Access().SetValue({"k", nullptr, {.Delete = true}}));
  EXPECT_EQ(tool.Arguments(),
            fmt::format("--input-type|json|--output-type|json|--age|{}|--unset|[\"k\"]|-i|{}|",
                        keys_.PublicKey(), a));
  EXPECT_EQ(Names("k"), kNoKey);
  // The keys were set for the child process only and must not appear in the test's own
  // environment.
  EXPECT_EQ(getenv("SOPS_AGE_KEY"), nullptr);
}

}  // namespace
}  // namespace marrowgate::recordstore
