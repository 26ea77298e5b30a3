/*
 * Runs vendor elements through translation and compares the complete field list, so an unexpected
 * extra field fails a case as much as a missing one.
 */
#include "translate/test_cases.h"

namespace marrowgate::translate {
namespace {

// The identifier's type comes from the element code, not from its value: "p1" under code 67 is a
// DHCPv6 pool. A bin name that is not recognized, such as "1 Day", is kept without a duration.
TEST(Vendors, CalixIdentifiersAndBins) {
  ExpectCases({
      {98, 7U, R"(calix.aid.type="ont-ifstats" x=7)"},
      {67, "p1", R"(calix.aid.type="dhcpv6-pool-bin" dhcp.version.ver="DHCPv6" x="p1")"},
      {114, "fifteen-minutes", R"(calix.bin.duration=900 x="fifteen-minutes")"},
      {114, "1 Day", R"(x="1 Day")"},
  });
}

// Also covers input that fits no layout: nine bytes of ACL id fall back to plain hex, an undefined
// method bit gives an empty list beside its mask, and a second "@" stops the split.
TEST(Vendors, ElementsWithALayoutOfTheirOwn) {
  ExpectCases({
      {117, Hex("0000012c"), "x=300"},
      {205, Hex("0a0b0c0d 00000001 ffffffff"), R"(x="0a0b0c0d-00000001-ffffffff")"},
      {117, Hex("0a0b0c0d 00000001 ff"), R"(x="0a0b0c0d00000001ff")"},
      {186, 0x8183U,
       R"(x.flags.bits=24 x.flags.tags=["RA","RD"] x.opcode.id=0 x.opcode.name="Query" )"
       R"(x.qr.id=1 x.qr.name="Response" x.rcode.id=3 x.rcode.name="NXDOMAIN")",
       kAllIDs},
      {186, 0x2800U, R"(x.opcode.name="Update" x.qr.name="Query" x.rcode.name="NOERROR")"},
      {207, 0x44U, R"(x=["GET","POST"] x_mask=68)"},
      {207, 0x800U, "x=[] x_mask=2048"},
      {207, 0U, "x_mask=0"},
      {401, "1045", R"(x.code="1045" x.name="ER_ACCESS_DENIED_ERROR")"},
      {401, "01045", R"-(x.name="unknown (01045)")-", kNoIDs},
      {478, "23505", R"(x.code="23505" x.name="unique_violation")", kNoIDs},
      {413, 0x1000003U, R"(x.app.name="Chrome" x.os.name="Windows")"},
      {444, 2U, R"-(x.name="unknown (2)")-"},
      {454, "lsn@192.0.2.10",
       R"(flow.src.ip.addr=ip6:192.0.2.10 nat.type.name="lsn" x="lsn@192.0.2.10")"},
      {454, "lsn@host", R"(nat.type.name="lsn" x="lsn@host")"},
      {454, "a@b@192.0.2.10", R"(x="a@b@192.0.2.10")"},
  });
}

TEST(Vendors, TheServerSideIsNeverAReverseField) {
  jzdata::DecodedRecord decoded;
  // Both elements are marked as reverse, yet the first must still write flow.isServer to the
  // forward fields.
  decoded.IEs = {{"x"_field, 1U, true, 444}, {"aid"_field, "p1", true, 54}};
  TranslateRecord(decoded, {});
  EXPECT_EQ(Describe(decoded.Record.Fields), R"(flow.isServer="source")");
  EXPECT_EQ(Describe(decoded.Record.RevFields),
            R"(aid="p1" calix.aid.type="bng-dhcp-pool-bin" dhcp.version.ver="DHCPv4" )"
            R"(x.name="Responder")");
}

}  // namespace
}  // namespace marrowgate::translate
