/*
 * Runs YAML text through the reader, the node accessors and the writer, and checks both values and
 * error texts. The cases cover how scalars resolve, which key wins in a merge, which numbers fit a
 * type, and which documents are refused.
 */
#include "base/yaml.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using testing::HasSubstr;
using testkit::ErrorOf;
using testkit::Must;

TEST(Yaml, ScalarsKeepTheirTextAndResolveOnlyWhenPlain) {
  using enum Yaml::Kind;
  const std::tuple<std::string, Yaml::Kind, std::string> cases[] = {
      {"0123", Integer, "0123"}, {"1.0", Float, "1.0"},      {"no", Text, "no"},
      {"~", Null, ""},           {"True", Bool, "True"},     {"'1'", Text, "1"},
      {"!!str 1", Text, "1"},    {".1.3.6", Text, ".1.3.6"}, {"10.0.0.1", Text, "10.0.0.1"},
      {"-.inf", Float, "-.inf"}};
  for (const auto& [written, kind, text] : cases) {
    const Yaml document = Must(ParseYaml("key: " + written));
    // The second pass reads what the writer made of the first, so a text such as '1' must come
    // back quoted and not as an integer.
    for (const Yaml& read : {document, Must(ParseYaml(Must(EmitYaml(document))))}) {
      EXPECT_EQ(read["key"].GetKind(), kind) << written;
      EXPECT_EQ(read["key"].Text(), text);
    }
  }
}

TEST(Yaml, OwnKeysWinOverMergedOnes) {
  const Yaml merged =
      Must(ParseYaml("a: &a {x: 1, y: 1}\nb: &b {y: 2, z: 2}\nc: {<<: [*a, *b], x: 3}"))["c"];
  // `x` is c's own, `y` comes from the first source in the list, and only `z` is left for the
  // second. The key `y` is quoted because AsBool would take it for true.
  EXPECT_EQ(Must(EmitYaml(merged)), "x: 3\n\"y\": 1\nz: 2\n");
}

TEST(Yaml, NumbersMustFit) {
  const Yaml document = Must(ParseYaml("port: 70000\nsize: -1\nwhole: 2.0\npart: 2.5"));
  // The message names the kind but not the 70000.
  EXPECT_EQ(ErrorOf(document["port"].AsInteger<uint16_t>()),
            "yaml: line 1: expected an integer from 0 to 65535, found an integer");
  EXPECT_FALSE(document["size"].AsInteger<uint64_t>());
  EXPECT_FALSE(document["part"].AsInteger<int>());
  EXPECT_EQ(Must(document["whole"].AsInteger<int>()), 2);
  // An absent key gives null, which reads as 0.
  EXPECT_EQ(Must(document["absent"].AsInteger<int>()), 0);
}

TEST(Yaml, RefusesBrokenAndHostileDocuments) {
  std::string bomb = "a0: &a0 [x]\n";
  // Each line holds the one before it twice, so written out the last would hold 2^39 items.
  for (int i = 1; i < 40; ++i) bomb += fmt::format("a{0}: &a{0} [*a{1}, *a{1}]\n", i, i - 1);
  const std::pair<std::string, std::string> cases[] = {
      {"a: 1\nb: 2\na: 3", "line 3: mapping key \"a\" already defined at line 1"},
      {"a: [1\nb: 2", "yaml: line 2"},
      {"{a: 1} b", "yaml: line"},
      {"a: &a [*a]", "unknown anchor"},
      {std::string(1000, '['), "nested too deeply"},
      {bomb, "excessive aliasing"}};
  for (const auto& [text, error] : cases) EXPECT_THAT(ErrorOf(ParseYaml(text)), HasSubstr(error));
  EXPECT_TRUE(Must(ParseYaml("# nothing\n")).IsNull());
}

}  // namespace
}  // namespace marrowgate::base
