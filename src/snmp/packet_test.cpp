/*
 * Checks how packets come off the wire and how they are shown, by building small answers by hand
 * and sending them through the real decoder. One helper wraps a value given in hex in a complete
 * message, and another decodes the message and then its PDU. The tests cover readable and
 * unreadable values, broken framing, error fields beyond 8 bits, and the map and JSON forms.
 */
#include "snmp/packet.h"

#include <gmock/gmock.h>

#include "snmp/message.h"
#include "snmp/pdu.h"
#include "testkit/results.h"

namespace marrowgate::snmp {
namespace {

using testkit::Must;

// Runs both stages, so a failure in either the message or its PDU ends up in the one result that
// the tests look at.
Result<Packet> Decode(base::ByteView datagram) {
  return DecodeMessage(datagram).and_then(NewPacketFrom);
}

/// A version-2c answer with one binding, of .1.3, whose value element is `valueHex`.
base::Bytes AnswerWith(std::string_view valueHex, int64_t status = 0, int64_t index = 0) {
  BerWriter pdu;
  pdu.Nest(0xa2, [&] {
    // Request id, error status and error index, in the order in which the decoder reads them.
    for (const int64_t number : {int64_t{7}, status, index}) pdu.Integer(number);
    pdu.Nest(kSequenceTag, [&] {
      // The prefix is an object identifier of one byte, 0x2b. That is 43, or 1 * 40 + 3, hence
      // .1.3.
      pdu.Element(kSequenceTag, *base::DecodeHex("06012b" + std::string(valueHex)));
    });
  });
  return EncodeMessage(Version::V2c, "public", pdu.Take());
}

TEST(Packet, ValuesAreReadAsAgentsWriteThem) {
  const std::string unknown = "EndOfContents|UnknownType: <nil>";
  for (const auto& [hex, printed] : std::vector<std::pair<std::string, std::string>>{
           {"0201ff", "Integer: -1"},
           {"02020080", "Integer: 128"},
           {"4104ffffffff", "Counter32: 4294967295"},
           {"420180", "Gauge32: 128"},
           {"430500ffffffff", "TimeTicks: 4294967295"},
           {"470181", "Uinteger32: 129"},
           {"460900ffffffffffffffff", "Counter64: 18446744073709551615"},
           {"4608ffffffffffffffff", "Counter64: 18446744073709551615"},
           {"04840000000465746830", R"(OctetString: "eth0")"},
           {"0400", R"(OctetString: "")"},
           {"0403001a2b", "OctetString: 00 1a 2b"},
           {"0402c3a9", R"(OctetString: "é")"},
           {"0401e9", R"(OctetString: "\xe9")"},
           {"0402c3a0", "OctetString: c3 a0"},
           {"06032b0601", "ObjectIdentifier: .1.3.6.1"},
           {"4004c0000207", "IPAddress: 192.0.2.7"},
           {"401020010db8000000000000000000000001", "IPAddress: 2001:db8::1"},
           {"4000", "IPAddress: <nil>"},
           {"44079f78043fc00000", "OpaqueFloat: 1.5"},
           {"440b9f7908c004000000000000", "OpaqueDouble: -2.5"},
           {"44039f7804", "Opaque: [159 120 4]"},
           {"0500", "Null: <nil>"},
           {"8100", "NoSuchInstance: <nil>"},
           {"0101ff", unknown},
           {"0200", unknown},
           {"460901ffffffffffffffff", unknown},
           {"43050100000000", unknown},
           {"4003010203", unknown},
           {"060186", unknown},
           {"3006300430023000", unknown}}) {
    const Packet packet = Must(Decode(AnswerWith(hex)));
    EXPECT_EQ(packet.VarBinds.at(0).String(), ".1.3 = " + printed) << hex;
    // An unknown value keeps neither its tag nor its content, so it cannot come back the same.
    if (printed == unknown) continue;
    // Compares packets and not bytes, since one value has several encodings: both Counter64 rows
    // above, with and without the leading zero, mean the same number.
    EXPECT_EQ(Must(Decode(EncodeMessage(Version::V2c, "public", EncodePdu(packet)))), packet)
        << hex;
  }
}

TEST(Packet, BrokenFramingIsRefused) {
  const base::Bytes whole = AnswerWith("020101");
  // Tries all the proper prefixes, from the empty one to the one that lacks just the last byte.
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(Decode(std::span(whole).first(size))) << size;
  }
  // The enclosing lengths are right here, and only the value is broken: absent, without a length,
  // shorter than its length, of indefinite length, or with a length of eight 0xff bytes.
  for (const char* value : {"", "04", "040541", "0480410000", "0488ffffffffffffffff41"}) {
    EXPECT_FALSE(Decode(AnswerWith(value))) << value;
  }
}

TEST(Packet, KeepsTheWholeErrorIndex) {
  // The shown index counts from 0 and is cut to 8 bits: 300 becomes 299, and 299 - 256 is 43.
  for (const auto& [wire, shown] : {std::pair(0, 0), {1, 0}, {3, 2}, {300, 43}}) {
    const Packet packet = Must(Decode(AnswerWith("0500", 2, wire)));
    EXPECT_EQ(String(packet.Error), "NoSuchName");
    EXPECT_EQ(packet.WireErrorIndex, wire);
    EXPECT_EQ(packet.ErrorIndex(), shown);
  }
  // Cut to 8 bits, 256 would be 0 and the failure would pass for success.
  EXPECT_NE(Must(Decode(AnswerWith("0500", 256))).Error, ErrorStatus::NoError);
}

TEST(Packet, MapAndJsonForms) {
  Packet packet = Must(Decode(AnswerWith("04026869", 5, 3)));
  // Added after decoding, to show that the 32-bit 0.1 is printed as 0.1.
  packet.VarBinds.push_back({0.1F, OID::Literal(".1.4"), Asn1BER::OpaqueFloat});
  EXPECT_EQ(Must(PacketToJson(packet)),
            R"({"AgentAddress":"","SysUpTime":0,"CollectTime":0,"Community":"public",)"
            R"("Enterprise":"","GenericTrap":0,"SpecificTrap":0,"Version":1,"VarBinds":[)"
            R"({"Value":"aGk=","OID":".1.3","Type":4},{"Value":0.1,"OID":".1.4","Type":120}],)"
            R"("Error":5,"ErrorIndex":2})");

  const jzdata::Value map = PacketToMap(packet);
  EXPECT_EQ(map.Members().size(), 11);
  EXPECT_THAT(
      std::vector(map.Members().begin(), map.Members().end()),
      testing::IsSupersetOf(std::vector<jzdata::Member>{
          {"AgentAddress", "<nil>"}, {"Version", "2c"}, {"Error", "GenErr"}, {"ErrorIndex", 2U}}));
}

}  // namespace
}  // namespace marrowgate::snmp
