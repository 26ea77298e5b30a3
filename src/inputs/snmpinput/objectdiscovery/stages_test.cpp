/*
 * Checks how the walks of a device become its inventory. A test defines objects, adds what their
 * walks found, then calls Build, which renders the inventory as lines to compare. Definitions last
 * for the whole test, whereas the walk results are used up by each Build, so a second round must
 * state its walks anew.
 */
#include "inputs/snmpinput/objectdiscovery/stages.h"

#include <gmock/gmock.h>

#include "base/text.h"

namespace marrowgate::objectdiscovery {
namespace {

using snmp::OID;
using testing::ElementsAre;

// The object "a" lies at .1.3.1, "b" at .1.3.2 and so on, with the columns "a1" and "a2".
class StagesTest : public testing::Test {
 protected:
  // Column('b', 2) gives ".1.3.2.2".
  static std::string Column(char object, int column) {
    return fmt::format(".1.3.{}.{}", object - 'a' + 1, column);
  }

  // The returned object is the one that definitions_ holds, so a test can still change it before
  // Build.
  def::Object& Define(char letter, std::string augments = "") {
    const std::string name(1, letter);
    auto object = std::make_shared<def::Object>(def::Object{.Type = "type " + name,
                                                            .Index = {{.Name = "index " + name}},
                                                            .Augments = std::move(augments),
                                                            .DiscoveryAttribute = name + "1"});
    for (const int column : {1, 2}) {
      const std::string key = name + std::to_string(column);
      object->Attributes[key] = {.Oid = Column(letter, column), .Name = key};
    }
    definitions_[name] = object;
    return *object;
  }

  // Indexes are appended as text to the OID of column 1, and a second call for the same object
  // adds to the first.
  WalkInstances& Walked(char object, const std::vector<std::string>& indexes) {
    WalkInstances& found = results_[std::string(1, object)];
    for (const std::string& index : indexes)
      found.DiscoveryInstances.push_back(OID::Literal(Column(object, 1) + index));
    return found;
  }

  /// One line for each instance. The inventory is the previous one of the next call.
  std::vector<std::string> Build() {
    // The exchange empties results_, so neither instances nor failure flags leak into the next
    // round.
    Inventory = BuildObjectInventory(std::exchange(results_, {}), definitions_, Inventory, pool_);
    std::vector<std::string> lines;
    for (const auto& [name, instances] : Inventory.Objects()) {
      for (const auto& instance : instances) {
        lines.push_back(name + instance->Index());
        for (const auto& attribute : instance->Object()->Attributes)
          lines.back() += " " + attribute.Processor.AttributeName;
      }
    }
    return lines;
  }

  inventory::ObjectInventory Inventory;

 private:
  ObjectDefinitions definitions_;
  ObjectResults results_;
  inventory::RecordPool pool_;
};

TEST_F(StagesTest, OnlyBindingsBelowTheDiscoveryColumnBecomeInstances) {
  auto& attribute = Define('a').Attributes["a2"];
  attribute = {attribute.Oid, true, "a2", "Counter32", "", "", "OnReset"};
  // The repeated ".1" must yield one instance. "0.7" makes .1.3.1.10.7, which begins with the text
  // of .1.3.1.1 but does not lie below it as an OID.
  Walked('a', {".1", ".4.300", ".1", "0.7"});  // the last is in column 10
  // No definition exists for "z", so its walk must leave no trace.
  Walked('z', {".1"});
  EXPECT_THAT(Build(), ElementsAre("a.1 a1 a2", "a.4.300 a1 a2"));
  EXPECT_EQ(
      Inventory.Get("a")->back()->Object()->Attributes.at(1),
      (snmptype::PolledAttribute{
          OID::Literal(".1.3.1.2"), {"a2", 272, true}, snmptype::RediscoveryMethodType::OnReset}));
}

TEST_F(StagesTest, OverrideAppliesWhereItsColumnAnswers) {
  Define('a');
  Define('b', "a").Attributes["b2"].Overrides = {"a", "a2"};
  // Each instance has either a2 or the b2 that overrides it: b2 answered at .1 only, so a.2 keeps
  // a2 and loses b2.
  const auto kExpected = ElementsAre("a.1 a1 b1 b2", "a.2 a1 a2 b1");
  Walked('a', {".1", ".2"});
  Walked('b', {".1", ".2"}).OverrideInstanceMapping = {OID::Literal(".1.3.2.2.1")};
  EXPECT_THAT(Build(), kExpected);

  Walked('a', {".1", ".2"});
  // No mapping is delivered this time, so the same outcome must come from the previous inventory.
  Walked('b', {".1", ".2"}).OverrideFailed = true;
  EXPECT_THAT(Build(), kExpected);
}

TEST_F(StagesTest, AugmentsMoveToTheEndOfTheChainButNotRoundACycle) {
  Define('a', "b");
  Define('b', "c");
  Define('c');
  Define('d', "e");
  Define('e', "d");
  Define('f', "g");
  Define('g');
  for (const char object : {'a', 'b', 'c', 'd', 'e', 'f'}) Walked(object, {".1"});
  // Neither b nor c has .2, yet a's attributes must still reach c.
  Walked('a', {".2"});
  EXPECT_THAT(Build(), ElementsAre("c.1 a1 a2 b1 b2 c1 c2", "c.2 a1 a2", "d.1 d1 d2", "e.1 e1 e2",
                                   "g.1 f1 f2"));

  // This is c.2, made of a's attributes alone, but type and index come from the end of the chain.
  const auto& merged = *Inventory.Get("c")->back()->Object();
  EXPECT_EQ(merged.ObjectType, "type c");
  EXPECT_EQ(merged.IndexDef.at(0).Name, "index c");
  EXPECT_TRUE(Inventory.Get("g")->front()->Object()->IndexDef.empty());  // it was not found itself
}

TEST_F(StagesTest, FailedWalkKeepsThePreviousInstancesOrElseThoseDelivered) {
  Define('a');
  Define('b', "a");
  Define('c');
  Walked('a', {".1", ".2"});
  Walked('b', {".2"});
  Build();

  Walked('a', {".2", ".3"});
  // The previous inventory had b at .2, which wins over the .3 delivered now. Nothing earlier is
  // known of c, so its .9 is taken.
  Walked('b', {".3"}).DiscoveryFailed = true;
  Walked('c', {".9"}).DiscoveryFailed = true;
  EXPECT_THAT(Build(), ElementsAre("a.2 a1 a2 b1 b2", "a.3 a1 a2", "c.9 c1 c2"));
}

}  // namespace
}  // namespace marrowgate::objectdiscovery
