/*
 * Checks that JSON text parses into a `Yaml` whose scalars have the expected kinds and spellings.
 */
#include "base/document.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::base {
namespace {

using testkit::Must;

TEST(Document, JsonReadsAsYamlOfTheSameKindsAndTexts) {
  using enum Yaml::Kind;
  const Yaml document = Must(ParseDocument(
      R"({"n":-7,"u":18446744073709551615,"f":2.5,"t":"1","b":true,"z":null,"big":1e400,)"
      R"("small":-1e400,"list":[1,"a"]})",
      "json"));
  // `u` is 2^64 - 1, beyond a signed 64-bit integer, and 1e400 is beyond a double, so it arrives
  // as an infinity. The quoted "1" must stay text.
  const std::tuple<std::string, Yaml::Kind, std::string> cases[] = {
      {"n", Integer, "-7"},   {"u", Integer, "18446744073709551615"},
      {"f", Float, "2.5"},    {"t", Text, "1"},
      {"b", Bool, "true"},    {"z", Null, ""},
      {"big", Float, ".inf"}, {"small", Float, "-.inf"}};
  for (const auto& [key, kind, text] : cases) {
    EXPECT_EQ(document[key].GetKind(), kind) << key;
    EXPECT_EQ(document[key].Text(), text) << key;
  }
  EXPECT_EQ(document["list"].Items().size(), 2);
}

}  // namespace
}  // namespace marrowgate::base
