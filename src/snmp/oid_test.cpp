/*
 * Checks OIDs in both their forms, as dotted text and as BER bytes. The cases sit where the two
 * are easily confused: arcs that need a second byte, padded arcs, numbers whose order differs from
 * that of their text or bytes, and prefixes that match in characters but not in arcs.
 */
#include "snmp/oid.h"

#include <gmock/gmock.h>

#include "testkit/results.h"

namespace marrowgate::snmp {
namespace {

using testing::ElementsAre;
using testing::StartsWith;
using testkit::ErrorOf;
using testkit::Must;

TEST(Oid, TextAndWireFormsAgree) {
  // 127 is the last arc to fit one byte and 128 the first to need two, 81 00. The third OID has a
  // second arc above 39, which is allowed only under 2.
  for (const auto& [text, hex] : std::vector<std::pair<std::string, std::string>>{
           {".0.0", "00"},
           {".1.3.6.1.4.1.8072.127.128", "2b06010401bf087f8100"},
           {".2.999.4294967295", "88378fffffff7f"}}) {
    EXPECT_EQ(base::EncodeHex(OID::Literal(text).Encoded()), hex);
    EXPECT_EQ(OID::FromEncoded(*base::DecodeHex(hex))->String(), text);
  }
  EXPECT_EQ(OID::Literal("1.3.6").String(), ".1.3.6");
  // The padding is dropped, so the OID equals the one parsed from text.
  EXPECT_EQ(OID::FromEncoded(*base::DecodeHex("2b808006")), OID::Literal(".1.3.6"));
}

TEST(Oid, RefusesWhatIsMalformed) {
  EXPECT_THAT(ErrorOf(OID::Parse("1.3.x")),
              StartsWith("failed to convert OID part due to malformed OID 1.3.x, "));
  for (const char* text : {"", ".1", ".3.1", ".1.40", ".1.3..6", ".1.3.", ".1.3.-6"}) {
    EXPECT_FALSE(OID::Parse(text)) << text;
  }
  // The first ends inside an arc, and the second has an arc with too many bytes.
  for (const char* hex : {"2b86", "2bffffffffffffffffff7f"}) {
    EXPECT_FALSE(OID::FromEncoded(*base::DecodeHex(hex))) << hex;
  }
}

TEST(Oid, OrdersByArcs) {
  // 16383 is ff 7f and 16384 is 81 80 00, so the bytes order no better than the text.
  const std::vector<const char*> ascending = {".1.3.6",     ".1.3.6.1",   ".1.3.9", ".1.3.10",
                                              ".1.3.16383", ".1.3.16384", ".2.0"};
  for (size_t i = 0; i < ascending.size(); ++i) {
    // The pairs include each OID with itself, which must not come before itself.
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(OID::Literal(ascending[i]).IsBefore(OID::Literal(ascending[j])), i < j)
          << i << " " << j;
    }
  }
}

TEST(Oid, IndexesComeOffAndGoOnByArcs) {
  const OID column = OID::Literal(".1.3.6.1");
  EXPECT_EQ(Must(column.WithIndex(".4.192")).IndexUnder(column), ".4.192");
  EXPECT_EQ(column.WithArc(300).String(), ".1.3.6.1.300");
  // In turn: the column itself, one that matches only as text, one whose last arc is 81 01 and
  // merely ends in the column's last byte, and the parent.
  for (const char* outside : {".1.3.6.1", ".1.3.6.10.1", ".1.3.6.129", ".1.3.6"}) {
    EXPECT_EQ(OID::Literal(outside).IndexUnder(column), std::nullopt) << outside;
  }
  EXPECT_THAT(Must(Split(".12.3")), ElementsAre(12, 3));
  // Split accepts a sign; ParseArcs is what refuses it for OIDs.
  EXPECT_THAT(Must(Split("-12")), ElementsAre(-12));
  EXPECT_FALSE(Split(""));
}

}  // namespace
}  // namespace marrowgate::snmp
