/*
 * Checks which action each SNMP error leads to, and what the drops leave of an inventory. Records
 * come from a real `RecordPool`, so equal ones are shared as they are between devices. `Describe`
 * and `Polled` turn actions and inventories into text, which lets one comparison cover all the
 * members that matter.
 */
#include <gmock/gmock.h>

#include "base/text.h"
#include "inputs/snmpinput/inventory/action.h"
#include "inputs/snmpinput/inventory/object_inventory.h"
#include "testkit/results.h"

namespace marrowgate::inventory {
namespace {

using snmp::Asn1BER;
using snmp::ErrorStatus;
using snmp::OID;
using testkit::Must;
using enum ErrorHandlingMethod;

// With the default columns, index ".5" polls .1.3.1.5, .1.3.10.5 and .1.3.11.5. Columns 1, 10 and
// 11 share their leading digit, which would expose a prefix match on text instead of whole arcs.
snmptype::OIDInventoryPtr Instance(RecordPool& pool, const std::string& index,
                                   const std::vector<int>& columns = {1, 10, 11}) {
  snmptype::PolledObject object{"table", "type"};
  for (const int column : columns)
    object.Attributes.push_back({OID::Literal(".1.3").WithArc(column)});
  return Must(pool.Instance(pool.Object(object), index));
}

// Unset members print as nothing, so an expected string also shows that no other target was filled
// in.
std::string Describe(const ObjectInventoryAction& action) {
  return fmt::format("{}|{}|{}|{}", String(action.Type), action.ObjectInstanceIndex,
                     action.AttributeOID.String(), action.AttributeInstanceOID.String());
}

std::string Polled(const ObjectInventory& inventory) {
  std::vector<std::string> instances;
  for (const auto& instance : inventory.OIDInventories("type"))
    instances.push_back(base::Join(snmp::ToStrings(instance->OIDs().ToOIDs()), " "));
  return base::Join(instances, ", ");
}

TEST(InventoryActionTest, FollowsTheErrorStatusAndTheMode) {
  RecordPool pool;
  std::vector<int> columns;
  // With 300 columns an error index can pass 255. Index 258 must name column 258; cut to one byte
  // it would name column 2. Index 301 is the first out of range.
  for (int column = 1; column <= 300; ++column) columns.push_back(column);
  const auto polled = Instance(pool, ".5", columns);

  const struct {
    ErrorStatus Status;
    uint32_t WireIndex;
    ErrorHandlingMethod Mode;
    std::string Expected;
  } kCases[] = {
      {ErrorStatus::TooBig, 0, Partial, "DropObjectInstance|.5||"},
      {ErrorStatus::TooBig, 0, None, "NoAction|||"},
      {ErrorStatus::NoSuchName, 2, Partial, "NoAction|||"},
      {ErrorStatus::NoSuchName, 2, Full, "DropAttributeInstance|.5||.1.3.2.5"},
      {ErrorStatus::GenErr, 1, Partial, "NoAction|||"},
      {ErrorStatus::GenErr, 0, Full, "NoAction|||"},
      {ErrorStatus::BadValue, 258, Partial, "DropAttributeInstance|.5||.1.3.258.5"},
      {ErrorStatus::BadValue, 301, Partial,
       "packet.ErrorIndex is out of range for packet.VarBinds"},
      {ErrorStatus::NoAccess, 3, Partial, "DropAttribute||.1.3.3|"},
      {ErrorStatus::ReadOnly, 0, Full, "NoAction|||"},
      {ErrorStatus::ReadOnly, 301, Full, "packet.ErrorIndex is out of range for GetOIDs"},
      {ErrorStatus::AuthorizationError, 0, Partial, "DropObject|||"},
      {ErrorStatus::WrongType, 1, Full, "NoAction|||"},
  };
  for (const auto& [status, wireIndex, mode, expected] : kCases) {
    snmp::Packet packet{.Error = status, .WireErrorIndex = wireIndex};
    // The answer repeats the polled OIDs in order, so position 257 holds .1.3.258.5.
    for (const OID& oid : polled->OIDs().ToOIDs()) packet.VarBinds.push_back({{}, oid});
    const auto action = NewObjectInventoryActionFromSnmpError(packet, mode, *polled);
    EXPECT_EQ(action ? Describe(*action) : action.error().Message(), expected) << String(status);
  }
}

TEST(InventoryActionTest, ExceptionsCountOnlyInFullModeAndOnlyForWhatWasAsked) {
  RecordPool pool;
  const auto polled = Instance(pool, ".5");
  // The first binding names the third attribute, so the lookup cannot rest on position alone. The
  // last OID lies under no polled attribute and must give no action.
  const snmp::Packet packet{.VarBinds = {{{}, OID::Literal(".1.3.11.5"), Asn1BER::NoSuchObject},
                                         {{}, OID::Literal(".1.3.1.5"), Asn1BER::NoSuchInstance},
                                         {7, OID::Literal(".1.3.10.5"), Asn1BER::Integer},
                                         {{}, OID::Literal(".1.3.5"), Asn1BER::EndOfMibView}}};
  EXPECT_TRUE(NewObjectInventoryActionFromVarBinds(packet, Partial, *polled).empty());
  const auto actions = NewObjectInventoryActionFromVarBinds(packet, Full, *polled);
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_EQ(Describe(actions[0]), "DropAttribute||.1.3.11|");
  EXPECT_EQ(Describe(actions[1]), "DropAttributeInstance|.5||.1.3.1.5");
}

TEST(ObjectInventoryTest, DropsReplaceRecordsThatOtherDevicesStillShare) {
  RecordPool pool;
  ObjectInventory inventory;
  // Given out of order on purpose: by length and then text, they are kept as .9, .10, .200.
  inventory.Set("table", {Instance(pool, ".10"), Instance(pool, ".9"), Instance(pool, ".200")});
  // The copy shares the records by pointer, as another device would.
  const ObjectInventory other = inventory;
  // Comparing pointers is enough, since the pool returns the live record for an equal object and
  // index.
  EXPECT_EQ(other.Get("table")->front(), Instance(pool, ".9"));

  EXPECT_TRUE(inventory.DropObjectInstance("table", ".200"));
  EXPECT_FALSE(inventory.DropObjectInstance("table", ".200"));
  // This must take column 1 only, and leave .1.3.10 and .1.3.11.
  EXPECT_TRUE(inventory.DropObjectAttribute("table", OID::Literal(".1.3.1"), pool));
  EXPECT_FALSE(inventory.DropObjectAttribute("absent", OID::Literal(".1.3.1"), pool));
  EXPECT_TRUE(
      inventory.DropObjectAttributeInstance("table", ".9", OID::Literal(".1.3.10.9"), pool));
  // Instance .9 has lost columns 1 and 10, while .10 has lost only column 1.
  EXPECT_EQ(Polled(inventory), ".1.3.11.9, .1.3.10.10 .1.3.11.10");
  EXPECT_THAT(Polled(other), testing::StartsWith(".1.3.1.9 .1.3.10.9 .1.3.11.9, "));

  // An instance without OIDs still counts, but is not polled.
  EXPECT_TRUE(inventory.DropObjectAttribute("table", OID::Literal(".1.3.11"), pool));
  EXPECT_EQ(Polled(inventory), ".1.3.10.10");
  // Instance .9 has no OID left by now and is missing from the polled text, yet it is counted
  // here.
  EXPECT_EQ(inventory.DropObject("table"), 2U);
  EXPECT_EQ(inventory.DropObject("table"), std::nullopt);
}

}  // namespace
}  // namespace marrowgate::inventory
