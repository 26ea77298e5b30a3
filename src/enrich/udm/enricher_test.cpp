/*
 * Runs the enricher on a real file in a temporary folder. `Open` writes the file and builds a
 * store on it, and `Said` shows what that store then tells of 10.1.2.3. The tests cover which
 * entry wins, how the values of several entries combine, what a bad file or a failed change leaves
 * behind, and reloading while other threads read.
 */
#include "enrich/udm/enricher.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "base/files.h"
#include "testkit/captured_log.h"
#include "testkit/fields_text.h"
#include "testkit/paths.h"
#include "testkit/wait.h"

namespace marrowgate::udm {
namespace {

using testkit::ErrorOf;
using testkit::FieldsText;
using testkit::Must;

class Store : public testing::Test {
 protected:
  // May be called again in a test: `emplace` destroys the store before and builds a new one, which
  // knows only what is in the file.
  Result<> Open(std::string_view content, base::Duration refresh = {}) {
    store_.emplace(log_.Logger(), Opts{true, dir_.Write("etc/ip.yml", content), refresh});
    return store_->Initialize();
  }

  // What the store says of 10.1.2.3 in one context.
  std::string Said(std::string_view context = "system") const {
    const enrich::Attributes all = Must(store_->Enrich("10.1.2.3"));
    enrich::Attributes chosen;
    for (const auto& [name, values] : all.Interned()) {
      if (const auto* value = enrich::InContext(values, context)) chosen.Set(name, *value);
    }
    return FieldsText(chosen);
  }

  const testkit::TempDir dir_;
  const std::string path_ = dir_.Path("etc/ip.yml");
  const testkit::CapturedLog log_;
  // Declared last, so that its reload thread ends before the log and folder it uses are gone.
  std::optional<Enricher> store_;
};

TEST_F(Store, TheMostSpecificEntryWins) {
  const char* const ranking[] = {
      "10.1.2.3",    "10.1.2.0-10.1.2.9", "9.0.0.0-11.0.0.0", "10.1.2.3/32",
      "10.1.0.0/16", "10.1.9.9/16",       "0.0.0.0/1",        "0.0.0.0-255.255.255.255"};
  // An IPv6 network must not speak for an IPv4 address, not even when it is the only entry left.
  std::string file = "'::/0': {name: six}\n";
  for (const char* key : ranking) file += fmt::format("{0}: {{name: {0}}}\n", key);
  Must(Open(file));
  for (const char* key : ranking) {
    EXPECT_EQ(Said(), fmt::format("{{'ip.subnet.name':'{}'}}", key));
    Must(store_->Delete(key));
  }
  EXPECT_EQ(Said(), "{}");
}

TEST_F(Store, EmptyValuesYieldAndTagsUnite) {
  Must(Open(R"(
10.1.2.0/24:
  tags: [a, b]
  vlan: 0
  metadata: {zero: 0, no: false, blank: "", none: ~, real: 0.0, text: "0", list: [a], map: {k: 1}}
10.1.0.0/16:
  tags: [b, c]
  vlan: 7
  internal: true
  name: replaced
  metadata: {zero: 1, no: 1, blank: 1, none: 1, real: 1, text: 1, list: [b], ip.subnet.name: n}
)"));
  // 0, false, an empty text and null yield to the wider network, but 0.0 and the text 0 stay.
  // Lists in metadata do not unite as tags do, and the metadata key ip.subnet.name beats the name.
  EXPECT_EQ(
      Said(),
      "{'blank':1,'ip.subnet.name':'n','ip.subnet.tags':['a','b','c'],'isInternal':true,"
      "'list':['a'],'map':{'k':1},'no':1,'none':1,'real':0,'text':'0','vlan.tag.id':7,'zero':1}");
}

TEST_F(Store, KeepsContextsApart) {
  Must(Open("10.1.2.3: {name: A, contexts: [exporter]}\n10.0.0.0/8: {name: B}"));
  // A speaks for exporter only, which appears as system; elsewhere B remains.
  EXPECT_EQ(FieldsText(Must(store_->Enrich("10.1.2.3"))),
            "{'ip.subnet.name':{'endpoint':'B','other':'B','system':'A'}}");
}

TEST_F(Store, OneBadEntryRefusesTheFile) {
  // A range takes no blanks around its hyphen. That key parses as YAML and fails only on
  // insertion, hence the other message.
  const std::pair<const char*, std::string> cases[] = {
      {"10.0.0.1 - 10.0.0.2: {}", "failed to parse udm: invalid key '10.0.0.1 - 10.0.0.2'"},
      {"10.0.0.1: {vlan: -1}", "failed to unmarshal file: " + path_},
      {"10.0.0.1: name", "failed to unmarshal file: " + path_}};
  for (const auto& [file, error] : cases) {
    EXPECT_THAT(ErrorOf(Open(file)),
                testing::StartsWith("failed to load user-defined metadata: " + error));
  }
}

TEST_F(Store, ChangesReachTheFile) {
  Must(Open("10.0.0.0/8: {name: old, contexts: [exporter], metadata: {n: 1, t: '1'}}"));
  Must(store_->InsertBulk({{"10.1.2.3", {.Name = "x"}}, {"11.0.0.1", {}}}));
  // Replaces the whole entry, so the name x is gone and the name of the network shows.
  Must(store_->Update("10.1.2.3", {.Tags = {"true"}, .Internal = true}));
  const std::vector<std::string> fields = {"name", "vlan"};
  EXPECT_EQ(
      Must(store_->UpdateFields("10.0.0.0/8", {.Name = "new", .Tags = {"x"}, .Vlan = 7}, fields))
          .Vlan,
      7U);
  EXPECT_EQ(store_->Count(), 3U);
  EXPECT_EQ(Must(store_->List("10.1.2.3")).size(), 2U);

  const std::string_view expected =
      "{'ip.subnet.name':'new','ip.subnet.tags':['true'],'isInternal':true,'n':1,'t':'1','vlan.tag."
      "id':7}";
  EXPECT_EQ(Said(), expected);
  // A new store on the written text must say the same, so the value '1' and the tag 'true' have to
  // stay text.
  Must(Open(dir_.Read("etc/ip.yml")));
  EXPECT_EQ(Said(), expected);
  EXPECT_EQ(Said("other"), "{'ip.subnet.tags':['true'],'isInternal':true}");
}

TEST_F(Store, AFailedChangeChangesNothing) {
  const std::string_view file = "10.1.2.3: {name: old}";
  Must(Open(file));
  const auto expectFailure = [&](const auto& result, std::errc cause, const std::string& message) {
    EXPECT_THAT(ErrorOf(result), testing::StartsWith(message));
    EXPECT_TRUE(!result && result.error().Is(cause)) << message;
    EXPECT_EQ(Said(), "{'ip.subnet.name':'old'}");
    EXPECT_EQ(store_->Count(), 1U);
  };
  expectFailure(store_->Insert("10.1.2.3", {}), kInvalidArgument,
                "udm for 10.1.2.3 already exists");
  expectFailure(store_->InsertBulk({{"1.1.1.1", {}}, {"x", {}}}), kInvalidArgument,
                "failed to parse udm: invalid key 'x'");
  expectFailure(store_->UpdateBulk({{"10.1.2.3", {}}, {"11.0.0.1", {}}}), kNotFound,
                "udm for 11.0.0.1 does not exist");
  expectFailure(store_->UpdateFields("10.1.2.3", {}, std::vector<std::string>{"contexts"}),
                kInvalidArgument, "invalid field(s) to update: invalid field 'contexts'");
  expectFailure(store_->List("x"), kInvalidArgument, "failed to query udm for x: invalid ip - x");
  // Compares the exact text: a failed change must not even rewrite the file.
  EXPECT_EQ(dir_.Read("etc/ip.yml"), file);

  std::filesystem::remove_all(dir_.Path("etc"));
  expectFailure(store_->Update("10.1.2.3", {}), kInvalidArgument, "failed to write UDMs to file");
  expectFailure(store_->Delete("10.1.2.3"), kInvalidArgument, "failed to write UDMs to file");
}

TEST_F(Store, ReloadsWholeUnderLoad) {
  const auto file = [](int version) {
    // Both entries carry the same version, so a mix of two loads would show as different numbers.
    return fmt::format("10.1.2.3: {{metadata: {{a: {0}}}}}\n10.0.0.0/8: {{metadata: {{b: {0}}}}}",
                       version);
  };
  const auto said = [](int version) { return fmt::format("{{'a':{0},'b':{0}}}", version); };
  Must(Open(file(1), base::Millis(1)));
  store_->Run();
  std::vector<std::jthread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&](const std::stop_token& stop) {
      while (!stop.stop_requested()) ASSERT_THAT(Said(), testing::AnyOf(said(1), said(2)));
    });
  }
  for (const int version : {2, 1, 2, 1, 2}) {
    Must(base::ReplaceFile(path_, file(version), 0644));
    ASSERT_TRUE(testkit::WaitFor([&] { return Said() == said(version); }));
  }
  // The valid part says 1, so any use of this refused file would change the answer from 2.
  Must(base::ReplaceFile(path_, file(1) + "\nnope: {}", 0644));
  ASSERT_TRUE(log_.WaitFor("failed to load UDMs from file"));
  EXPECT_EQ(Said(), said(2));
}

}  // namespace
}  // namespace marrowgate::udm
